#pragma once

#include "platform/ParakeetSpeechKit.h"

#include "quillory/HostedModelFile.h"

#include <QThreadPool>

#include <memory>

namespace quillory::host {

// The speech kit on whisper.cpp's Parakeet support: the model is one ggml file
// from the hosting service (by default the catalog's parakeet-tdt-0.6b-v3-f16.bin
// from ggml-org/parakeet-GGUF), fetched by the library's verified, resumable
// downloader into the model directory; loading and inference run on one worker
// thread of the kit's own.
class WhisperParakeetSpeechKit final : public ParakeetSpeechKit {
public:
    // `threads` is whisper.cpp's thread count for one transcription.
    explicit WhisperParakeetSpeechKit(HostedFile modelFile = parakeetModelFile(), int threads = defaultThreads());
    ~WhisperParakeetSpeechKit() override;

    QCoro::Task<QString> downloadModels(QString directory, ProgressHandler onProgress) override;
    void cancelDownload() override;
    bool modelsExist(const QString &directory) const override;
    QCoro::Task<std::shared_ptr<ParakeetModelSet>> loadModels(QString directory) override;
    std::unique_ptr<ParakeetRecognizer> createRecognizer() override;

    // As many as whisper.cpp's own tools use: up to four cores.
    static int defaultThreads();

private:
    HostedFile m_modelFile;
    int m_threads;
    QThreadPool m_worker;
    std::unique_ptr<HostedModelFile> m_download;  // while one runs
};

}  // namespace quillory::host
