#pragma once

#include <QtGlobal>

#include <functional>
#include <span>

namespace quillory::host {

// The default audio input, delivered as 16 kHz mono 16-bit samples. Samples
// and the failure notice arrive on the input's own thread, never on the caller's.
class AudioInput {
public:
    static constexpr int sampleRate = 16'000;
    static constexpr int framesPerBuffer = 1'024;

    using SamplesHandler = std::function<void(std::span<const qint16>)>;
    // The input stopped on its own (device gone, sound server gone).
    using FailureHandler = std::function<void()>;

    virtual ~AudioInput() = default;

    // Whether the default input exists and can be opened right now.
    virtual bool hasInputDevice() = 0;
    // Starts capturing; throws when there is no usable input. The handlers may
    // still run for a moment after `stop` returns, so what they reach must be
    // kept alive by the handlers themselves.
    virtual void start(SamplesHandler onSamples, FailureHandler onFailure) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace quillory::host
