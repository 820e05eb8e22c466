/*
 * Passes audio to the current request and file, and work back to the target's thread. Separate
 * locks guard the two, so `post` never waits for a file write and may be called from inside
 * `deliver`.
 */
#include "recording/RecordingTap.h"

#include <QMetaObject>

namespace quillory::host {

void RecordingTap::deliver(std::span<const qint16> samples) {
    std::lock_guard lock(m_mutex);
    if (m_request) m_request->append(samples);
    if (m_file) m_file->write(samples);
}

void RecordingTap::setRequest(std::shared_ptr<SpeechRecognitionRequest> request) {
    std::lock_guard lock(m_mutex);
    m_request = std::move(request);
}

void RecordingTap::setFile(std::unique_ptr<WavFileWriter> file) {
    std::lock_guard lock(m_mutex);
    m_file = std::move(file);
}

std::unique_ptr<WavFileWriter> RecordingTap::takeFile() {
    std::lock_guard lock(m_mutex);
    return std::move(m_file);
}

void RecordingTap::post(std::function<void()> work) {
    std::lock_guard lock(m_targetMutex);
    // Queued onto the target: the event dies with it if it is destroyed first.
    if (m_target) QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
}

void RecordingTap::detach() {
    // Waits for a `post` in progress; later ones do nothing, but work already queued can still
    // run.
    std::lock_guard lock(m_targetMutex);
    m_target = nullptr;
}

}  // namespace quillory::host
