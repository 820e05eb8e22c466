#pragma once

#include "speech/ParakeetTranscriptionService.h"

namespace quillory::host {

// Stands in for the Parakeet runtime where none is built in: every operation
// that would need it fails with the same plain sentence.
class UnavailableParakeetTranscriptionService : public ParakeetTranscriptionService {
public:
    QCoro::Task<bool> isInstalled(QString directory) override;
    QCoro::Task<> downloadAndPreload(QString directory, ProgressHandler onProgress) override;
    void cancelDownload() override {}
    QCoro::Task<> preload(QString directory) override;
    QCoro::Task<QString> transcribe(QString modelPath, QString audioPath, QString languageCode) override;
    QCoro::Task<> unload() override;
};

}  // namespace quillory::host
