#pragma once

#include "platform/AudioInput.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace quillory::host {

// The sound server's default source (PulseAudio, or PipeWire through its
// PulseAudio layer), read with libpulse's blocking client on a thread of its
// own. The server converts the source's format to 16 kHz mono 16-bit.
class PulseAudioInput : public AudioInput {
public:
    explicit PulseAudioInput(QString applicationName = QStringLiteral("Quillory"));
    ~PulseAudioInput() override;

    bool hasInputDevice() override;
    void start(SamplesHandler onSamples, FailureHandler onFailure) override;
    // Returns at once; the capture thread ends after the buffer it is reading.
    void stop() override;
    bool isRunning() const override;

private:
    struct Capture;

    QString m_applicationName;
    std::shared_ptr<Capture> m_capture;
    std::thread m_thread;
};

}  // namespace quillory::host
