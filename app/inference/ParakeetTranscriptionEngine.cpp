#include "ParakeetTranscriptionEngine.h"

#include "bridge/NativeBridge.h"
#include "channel/Errors.h"

#include <QFileInfo>

namespace quillory {

using namespace Qt::StringLiterals;

ParakeetTranscriptionEngine::ParakeetTranscriptionEngine(NativeBridge *bridge) : m_bridge(bridge) {}

NativeBridge &ParakeetTranscriptionEngine::bridge() const {
    if (!m_bridge) throw StateError(u"The native channel is closed."_s);
    return *m_bridge;
}

QCoro::Task<> ParakeetTranscriptionEngine::preload(QString modelPath) {
    co_await bridge().preloadParakeetModel(modelPath);
}

void ParakeetTranscriptionEngine::requireTranscribable(const QString &audioPath, const QString &language) {
    if (!QFileInfo(audioPath).isFile()) throw StateError(u"The recorded audio file is missing."_s);
    if (language == u"zh") {
        throw StateError(
            u"Parakeet TDT 0.6B v3 does not support Chinese. Choose Auto or switch to Whisper."_s);
    }
}

QCoro::Task<QString> ParakeetTranscriptionEngine::transcribe(QString audioPath, QString language, QString modelPath) {
    requireTranscribable(audioPath, language);
    co_return co_await bridge().transcribeWithParakeet(modelPath, audioPath, language);
}

QCoro::Task<> ParakeetTranscriptionEngine::unload() {
    co_await bridge().unloadParakeetModel();
}

}  // namespace quillory
