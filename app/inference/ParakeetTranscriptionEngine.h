#pragma once

#include "inference/TranscriptionEngine.h"

#include <QPointer>

namespace quillory {

class NativeBridge;

// Parakeet runs in the host; this engine forwards to it over the native channel.
class ParakeetTranscriptionEngine : public TranscriptionEngine {
public:
    explicit ParakeetTranscriptionEngine(NativeBridge *bridge);

    QCoro::Task<> preload(QString modelPath) override;
    QCoro::Task<QString> transcribe(QString audioPath, QString language, QString modelPath) override;
    QCoro::Task<> unload() override;

    // What the library refuses before asking the program: a missing file, Chinese.
    static void requireTranscribable(const QString &audioPath, const QString &language);

private:
    NativeBridge &bridge() const;

    QPointer<NativeBridge> m_bridge;
};

}  // namespace quillory
