#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillory {

// A local speech-to-text engine: load a model, transcribe recorded files, free it.
class TranscriptionEngine {
public:
    virtual ~TranscriptionEngine() = default;

    virtual QCoro::Task<> preload(QString modelPath) = 0;
    // `language` is the settings' code: "en", "zh" or "auto".
    virtual QCoro::Task<QString> transcribe(QString audioPath, QString language, QString modelPath) = 0;
    virtual QCoro::Task<> unload() = 0;
};

}  // namespace quillory
