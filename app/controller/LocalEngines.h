#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <set>

namespace quillory {

class LlamaLocalCleanupEngine;
class NativeBridge;
class ParakeetTranscriptionEngine;
class TranscriptionEngine;
class WhisperTranscriptionEngine;

// The library's local engines: the llama cleanup engine and the two
// transcription engines (Whisper in-process, Parakeet in the program), with the
// bookkeeping that decides which of them shutdown must unload.
class LocalEngines {
public:
    LocalEngines(QString llamaServerPath, NativeBridge *bridge);
    ~LocalEngines();
    LocalEngines(const LocalEngines &) = delete;
    LocalEngines &operator=(const LocalEngines &) = delete;

    LlamaLocalCleanupEngine &cleanup() const { return *m_cleanup; }
    // The engine that runs a transcription model.
    TranscriptionEngine &transcriptionEngine(const QString &modelId) const;
    // The same engine, marked as used so that shutdown unloads it.
    TranscriptionEngine &useTranscriptionEngine(const QString &modelId);

    // A transcription engine holds the selected model.
    bool transcriptionLoaded() const { return m_transcriptionLoaded; }
    void setTranscriptionLoaded(bool loaded) { m_transcriptionLoaded = loaded; }

    // Unloads every transcription engine that was used, and the one of
    // `selectedTranscriptionModelId` when that is a local model, then the
    // cleanup engine. A transcription engine's failure is logged, never thrown.
    QCoro::Task<> shutDown(QString selectedTranscriptionModelId);

private:
    std::unique_ptr<LlamaLocalCleanupEngine> m_cleanup;
    std::unique_ptr<WhisperTranscriptionEngine> m_whisper;
    std::unique_ptr<ParakeetTranscriptionEngine> m_parakeet;
    std::set<TranscriptionEngine *> m_usedTranscriptionEngines;
    bool m_transcriptionLoaded = false;
};

}  // namespace quillory
