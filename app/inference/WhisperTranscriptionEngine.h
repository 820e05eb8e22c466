#pragma once

#include "inference/TranscriptionEngine.h"

namespace quillory {

// Whisper through whisper.cpp, linked in. Every call runs on one process-wide
// worker thread, strictly one at a time in call order, whichever instance made
// it; a failed call does not hold up the next. The event loop never waits.
class WhisperTranscriptionEngine : public TranscriptionEngine {
public:
    QCoro::Task<> preload(QString modelPath) override;
    QCoro::Task<QString> transcribe(QString audioPath, QString language, QString modelPath) override;
    QCoro::Task<> unload() override;

    // 6, or the machine's hardware threads when it has fewer.
    static int threadCount();
};

}  // namespace quillory
