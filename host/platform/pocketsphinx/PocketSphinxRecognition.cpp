#include "platform/pocketsphinx/PocketSphinxRecognition.h"

#include "platform/pocketsphinx/PocketSphinxDecoder.h"
#include "platform/pocketsphinx/PocketSphinxStream.h"

namespace quillory::host {

namespace {

// One request of a recording: its audio and end go to the stream under the
// recording's epoch.
class PocketSphinxRequest : public SpeechRecognitionRequest {
public:
    PocketSphinxRequest(std::shared_ptr<PocketSphinxStream> stream, quint64 epoch,
                        std::shared_ptr<PocketSphinxStream::Listener> listener)
        : m_stream(std::move(stream)), m_epoch(epoch), m_listener(std::move(listener)) {
        m_stream->open(m_epoch, m_listener);
    }

    void append(std::span<const qint16> samples) override { m_stream->append(m_epoch, samples); }
    void endAudio() override {
        m_listener->markEnding();
        m_stream->end(m_epoch, m_listener);
    }
    void cancel() override { m_listener->cancel(); }

private:
    std::shared_ptr<PocketSphinxStream> m_stream;
    quint64 m_epoch;
    std::shared_ptr<PocketSphinxStream::Listener> m_listener;
};

// One recording's recognizer: every request it starts shares the recording's epoch.
class PocketSphinxRecognizer : public SpeechRecognizer {
public:
    PocketSphinxRecognizer(std::shared_ptr<PocketSphinxStream> stream, bool installed)
        : m_stream(std::move(stream)), m_installed(installed), m_epoch(m_stream->newEpoch()) {}
    ~PocketSphinxRecognizer() override { m_stream->close(m_epoch); }

    bool isAvailable() const override { return m_installed; }
    bool supportsOnDeviceRecognition() const override { return true; }

    std::shared_ptr<SpeechRecognitionRequest> startRequest(SpeechRecognitionRequest::ResultHandler onResult,
                                                           SpeechRecognitionRequest::ErrorHandler onError) override {
        auto listener = std::make_shared<PocketSphinxStream::Listener>(std::move(onResult), std::move(onError));
        return std::make_shared<PocketSphinxRequest>(m_stream, m_epoch, std::move(listener));
    }

private:
    std::shared_ptr<PocketSphinxStream> m_stream;
    bool m_installed;
    quint64 m_epoch;
};

}  // namespace

PocketSphinxRecognition::PocketSphinxRecognition(QString modelDirectory)
    : m_modelDirectory(std::move(modelDirectory)) {}

PocketSphinxRecognition::~PocketSphinxRecognition() = default;

QString PocketSphinxRecognition::defaultModelDirectory() { return PocketSphinxDecoder::defaultModelDirectory(); }

std::unique_ptr<SpeechRecognizer> PocketSphinxRecognition::recognizerFor(const QString &localeIdentifier) {
    if (localeIdentifier.section(u'-', 0, 0) != QLatin1String("en")) return nullptr;  // the model is English only
    if (!m_stream) m_stream = std::make_shared<PocketSphinxStream>(m_modelDirectory);
    return std::make_unique<PocketSphinxRecognizer>(m_stream, isInstalled());
}

bool PocketSphinxRecognition::isInstalled() const { return PocketSphinxDecoder::isInstalled(m_modelDirectory); }

}  // namespace quillory::host
