#pragma once

#include "platform/SpeechRecognizer.h"

#include <QString>

#include <memory>

namespace quillory::host {

class PocketSphinxStream;

// The system recognizer on Linux: PocketSphinx with its US English model,
// entirely on the device. English locales only; the model is loaded once, on
// the recognition thread, when the first recording needs it.
class PocketSphinxRecognition : public SpeechRecognition {
public:
    explicit PocketSphinxRecognition(QString modelDirectory = defaultModelDirectory());
    ~PocketSphinxRecognition() override;

    static QString defaultModelDirectory();

    std::unique_ptr<SpeechRecognizer> recognizerFor(const QString &localeIdentifier) override;
    bool isInstalled() const override;

private:
    QString m_modelDirectory;
    std::shared_ptr<PocketSphinxStream> m_stream;
};

}  // namespace quillory::host
