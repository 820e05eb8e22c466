#include "LocalEngines.h"

#include "channel/Errors.h"
#include "channel/NativeProtocol.h"
#include "inference/LlamaLocalCleanupEngine.h"
#include "inference/ParakeetTranscriptionEngine.h"
#include "inference/WhisperTranscriptionEngine.h"
#include "models/LocalModelCatalog.h"

#include <QLoggingCategory>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcController)

namespace quillory {

LocalEngines::LocalEngines(QString llamaServerPath, NativeBridge *bridge)
    : m_cleanup(std::make_unique<LlamaLocalCleanupEngine>(LlamaCleanupOptions{.serverPath = std::move(llamaServerPath)})),
      m_whisper(std::make_unique<WhisperTranscriptionEngine>()),
      m_parakeet(std::make_unique<ParakeetTranscriptionEngine>(bridge)) {}

LocalEngines::~LocalEngines() = default;

TranscriptionEngine &LocalEngines::transcriptionEngine(const QString &modelId) const {
    if (modelId == kParakeetModelId) return *m_parakeet;
    return *m_whisper;
}

TranscriptionEngine &LocalEngines::useTranscriptionEngine(const QString &modelId) {
    TranscriptionEngine &engine = transcriptionEngine(modelId);
    m_usedTranscriptionEngines.insert(&engine);
    return engine;
}

QCoro::Task<> LocalEngines::shutDown(QString selectedTranscriptionModelId) {
    std::vector<TranscriptionEngine *> engines(m_usedTranscriptionEngines.begin(), m_usedTranscriptionEngines.end());
    if (selectedTranscriptionModelId != protocol::id::systemSpeechModel) {
        TranscriptionEngine *selected = &transcriptionEngine(selectedTranscriptionModelId);
        if (std::find(engines.begin(), engines.end(), selected) == engines.end()) engines.push_back(selected);
    }
    for (TranscriptionEngine *engine : engines) {
        try {
            co_await engine->unload();
        } catch (const std::exception &) {
            qCWarning(lcController).noquote()
                << u"Local transcription shutdown failed: "_s + describeException(std::current_exception());
        }
    }
    co_await m_cleanup->unload();
}

}  // namespace quillory
