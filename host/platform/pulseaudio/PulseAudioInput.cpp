#include "platform/pulseaudio/PulseAudioInput.h"

#include "channel/Errors.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <array>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

struct SimpleDeleter {
    void operator()(pa_simple *stream) const { pa_simple_free(stream); }
};
using SimpleStream = std::unique_ptr<pa_simple, SimpleDeleter>;

SimpleStream openDefaultSource(const QString &applicationName) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, AudioInput::sampleRate, 1};
    // One buffer per read: small enough for live recognition, large enough to
    // keep the thread asleep most of the time.
    pa_buffer_attr attributes{};
    attributes.maxlength = quint32(-1);
    attributes.fragsize = AudioInput::framesPerBuffer * sizeof(qint16);
    attributes.tlength = attributes.prebuf = attributes.minreq = quint32(-1);
    int error = 0;
    const QByteArray name = applicationName.toUtf8();
    SimpleStream stream(pa_simple_new(nullptr, name.constData(), PA_STREAM_RECORD, nullptr, "Dictation", &spec,
                                      nullptr, &attributes, &error));
    if (!stream) {
        throw StateError(u"The default audio input could not be opened: "_s + QString::fromUtf8(pa_strerror(error)));
    }
    return stream;
}

}  // namespace

struct PulseAudioInput::Capture {
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{true};
};

PulseAudioInput::PulseAudioInput(QString applicationName) : m_applicationName(std::move(applicationName)) {}

PulseAudioInput::~PulseAudioInput() {
    stop();
    if (m_thread.joinable()) m_thread.join();
}

bool PulseAudioInput::hasInputDevice() {
    try {
        openDefaultSource(m_applicationName);
        return true;
    } catch (const StateError &) {
        return false;
    }
}

void PulseAudioInput::start(SamplesHandler onSamples, FailureHandler onFailure) {
    stop();
    if (m_thread.joinable()) m_thread.join();  // a stopped capture ends within one buffer
    SimpleStream stream = openDefaultSource(m_applicationName);
    auto capture = std::make_shared<Capture>();
    m_capture = capture;
    m_thread = std::thread([capture, stream = std::move(stream), onSamples = std::move(onSamples),
                            onFailure = std::move(onFailure)]() mutable {
        std::array<qint16, framesPerBuffer> buffer{};
        while (!capture->stopRequested.load()) {
            int error = 0;
            if (pa_simple_read(stream.get(), buffer.data(), sizeof buffer, &error) < 0) {
                capture->running = false;
                if (!capture->stopRequested.load()) onFailure();
                break;
            }
            if (capture->stopRequested.load()) break;
            onSamples(std::span<const qint16>(buffer));
        }
        stream.reset();
    });
}

void PulseAudioInput::stop() {
    if (!m_capture) return;
    m_capture->stopRequested = true;
    m_capture->running = false;
}

bool PulseAudioInput::isRunning() const { return m_capture && m_capture->running.load(); }

}  // namespace quillory::host
