#pragma once

#include "platform/ParakeetSpeechKit.h"
#include "parakeet/ParakeetTranscriptionService.h"

#include <memory>
#include <optional>

namespace quillory::host {

// The Parakeet service over a speech kit: at most one recognizer with its
// loaded models, the directory they came from, every operation in its turn.
// A new model set is fully loaded before the old one is released, so a failed
// load keeps the previous model. Operations still running when the service is
// destroyed finish on its state, which they share.
class LocalParakeetTranscriptionService final : public ParakeetTranscriptionService {
public:
    explicit LocalParakeetTranscriptionService(std::shared_ptr<ParakeetSpeechKit> kit);
    ~LocalParakeetTranscriptionService() override;

    QCoro::Task<bool> isInstalled(QString directory) override;
    QCoro::Task<> downloadAndPreload(QString directory, ProgressHandler onProgress) override;
    void cancelDownload() override;
    QCoro::Task<> preload(QString directory) override;
    QCoro::Task<QString> transcribe(QString modelPath, QString audioPath, QString languageCode) override;
    QCoro::Task<> unload() override;

    // The kit's language for a code it knows; nothing for "auto" and any other code.
    static std::optional<QString> languageHint(const QString &languageCode);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace quillory::host
