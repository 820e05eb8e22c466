#pragma once

#include "platform/SpeechRecognizer.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace quillory::host {

// A recognizer the test scripts: every request it starts is kept, so the test
// can look at the audio it got and answer with results or errors (as the
// recognition thread would).
class FakeSpeechRecognition : public SpeechRecognition {
public:
    class Request : public SpeechRecognitionRequest {
    public:
        Request(ResultHandler onResult, ErrorHandler onError)
            : m_onResult(std::move(onResult)), m_onError(std::move(onError)) {}

        void append(std::span<const qint16> samples) override {
            audio.insert(audio.end(), samples.begin(), samples.end());
        }
        void endAudio() override { ended = true; }
        void cancel() override {
            cancelled = true;
            m_onResult = nullptr;
            m_onError = nullptr;
        }

        void answer(const QString &text, bool isFinal, QList<SpeechTranscriptPiece> pieces = {}) {
            if (m_onResult) m_onResult({text, std::move(pieces), isFinal});
        }
        void fail(const QString &description) {
            if (m_onError) m_onError(description);
        }

        std::vector<qint16> audio;
        bool ended = false;
        bool cancelled = false;

    private:
        ResultHandler m_onResult;
        ErrorHandler m_onError;
    };

    QStringList supportedLanguages{QStringLiteral("en")};
    bool available = true;
    bool onDevice = true;
    bool installed = true;
    std::vector<std::shared_ptr<Request>> requests;
    QStringList localesAsked;

    std::unique_ptr<SpeechRecognizer> recognizerFor(const QString &localeIdentifier) override {
        localesAsked << localeIdentifier;
        if (!supportedLanguages.contains(localeIdentifier.section(u'-', 0, 0))) return nullptr;
        return std::make_unique<Recognizer>(*this);
    }
    bool isInstalled() const override { return installed; }

private:
    class Recognizer : public SpeechRecognizer {
    public:
        explicit Recognizer(FakeSpeechRecognition &owner) : m_owner(owner) {}
        bool isAvailable() const override { return m_owner.available; }
        bool supportsOnDeviceRecognition() const override { return m_owner.onDevice; }
        std::shared_ptr<SpeechRecognitionRequest> startRequest(SpeechRecognitionRequest::ResultHandler onResult,
                                                               SpeechRecognitionRequest::ErrorHandler onError) override {
            auto request = std::make_shared<Request>(std::move(onResult), std::move(onError));
            m_owner.requests.push_back(request);
            return request;
        }

    private:
        FakeSpeechRecognition &m_owner;
    };
};

}  // namespace quillory::host
