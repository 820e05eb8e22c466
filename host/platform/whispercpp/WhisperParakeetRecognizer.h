#pragma once

#include "platform/ParakeetSpeechKit.h"

#include <QThreadPool>

#include <memory>

struct parakeet_state;

namespace quillory::host {

class WhisperParakeetModels;

// whisper.cpp's Parakeet decoder over one loaded model: reads the audio as
// 16 kHz mono, runs the model on the kit's worker thread and joins the
// segments' text. Parakeet v3 finds the language itself, and whisper.cpp takes
// no hint, so a language hint changes nothing.
class WhisperParakeetRecognizer final : public ParakeetRecognizer {
public:
    // `worker` (the kit's) must outlive the recognizer.
    WhisperParakeetRecognizer(QThreadPool &worker, int threads);
    ~WhisperParakeetRecognizer() override;

    QCoro::Task<> loadModels(std::shared_ptr<ParakeetModelSet> models) override;
    bool isAvailable() const override;
    QCoro::Task<QString> transcribe(QString audioPath, std::optional<QString> language) override;
    void cleanUp() override;

private:
    // What the worker touches, kept alive by its jobs even if the recognizer goes first.
    struct Loaded;

    QThreadPool &m_worker;
    int m_threads;
    std::shared_ptr<Loaded> m_loaded;
};

}  // namespace quillory::host
