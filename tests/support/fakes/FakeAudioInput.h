#pragma once

#include "platform/AudioInput.h"

#include "channel/Errors.h"

#include <vector>

namespace quillory::host {

// An input the test plays: `feed` delivers samples the way the capture thread
// would, `fail` reports the device gone.
class FakeAudioInput : public AudioInput {
public:
    bool deviceExists = true;
    bool failsToStart = false;
    int starts = 0;

    bool hasInputDevice() override { return deviceExists; }

    void start(SamplesHandler onSamples, FailureHandler onFailure) override {
        if (!deviceExists || failsToStart) throw StateError(QStringLiteral("no input"));
        ++starts;
        m_onSamples = std::move(onSamples);
        m_onFailure = std::move(onFailure);
        m_running = true;
    }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }

    // Delivered even after `stop`, as a capture thread may do for one buffer.
    void feed(const std::vector<qint16> &samples) {
        if (m_onSamples) m_onSamples(samples);
    }
    void fail() {
        m_running = false;
        if (m_onFailure) m_onFailure();
    }

private:
    SamplesHandler m_onSamples;
    FailureHandler m_onFailure;
    bool m_running = false;
};

}  // namespace quillory::host
