#pragma once

#include "platform/SpeechRecognizer.h"
#include "recording/WavFileWriter.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <span>

namespace quillory::host {

// What the audio and recognition threads reach of a recorder: the current
// recognition request and output file, which the main thread replaces while
// audio flows (so they are swapped under a lock), and the way back to the
// main thread, closed when the recorder goes away.
class RecordingTap {
public:
    explicit RecordingTap(QObject *mainThreadTarget) : m_target(mainThreadTarget) {}

    // Audio thread: feeds the request, then the file. Write errors drop the buffer.
    void deliver(std::span<const qint16> samples);

    void setRequest(std::shared_ptr<SpeechRecognitionRequest> request);
    void setFile(std::unique_ptr<WavFileWriter> file);
    // The file, no longer written by the audio thread once this returns.
    std::unique_ptr<WavFileWriter> takeFile();

    // Any thread: runs `work` on the target's thread, unless the target is gone
    // by then or was detached before.
    void post(std::function<void()> work);
    void detach();

private:
    std::mutex m_mutex;
    std::shared_ptr<SpeechRecognitionRequest> m_request;
    std::unique_ptr<WavFileWriter> m_file;

    std::mutex m_targetMutex;
    QObject *m_target;
};

}  // namespace quillory::host
