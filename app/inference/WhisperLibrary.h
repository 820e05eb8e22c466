#pragma once

#include <QString>

#include <memory>
#include <vector>

struct whisper_context;
struct whisper_full_params;

namespace quillory {

// What a transcription asks of whisper.cpp. The defaults are Quillory's request:
// plain text, no timestamps, non-speech tokens suppressed, temperature fallback on.
struct WhisperRequest {
    QString language = QStringLiteral("auto");  // "auto" detects the language
    int threads = 6;
    bool translateToEnglish = false;
    bool noTimestamps = true;
    bool noContext = false;
    bool suppressNonSpeechTokens = true;
    bool noTemperatureFallback = false;
    bool splitOnWord = false;
    bool diarize = false;
};

// whisper.cpp with at most one model loaded. Not thread-safe: its owner calls it
// from one thread at a time. Failures are EngineErrors.
class WhisperLibrary {
public:
    WhisperLibrary();
    ~WhisperLibrary();
    WhisperLibrary(const WhisperLibrary &) = delete;
    WhisperLibrary &operator=(const WhisperLibrary &) = delete;

    // (Re)loads `modelPath`, replacing any loaded model: a reload picks up files
    // installed beside the model since.
    void load(const QString &modelPath);
    // Loads `modelPath` when needed, then transcribes 16 kHz mono samples. No
    // samples, or silence, are no words (in every language, detected or not).
    QString transcribe(const QString &modelPath, const std::vector<float> &samples,
                       const WhisperRequest &request);
    void unload();

    QString loadedModelPath() const { return m_modelPath; }

    // whisper.cpp's parameters for `request`; they point into `language`, the
    // request's language in UTF-8, which must outlive them.
    static whisper_full_params fullParams(const WhisperRequest &request, const QByteArray &language);

private:
    struct ContextDeleter {
        void operator()(whisper_context *context) const;
    };
    std::unique_ptr<whisper_context, ContextDeleter> m_context;
    QString m_modelPath;
};

}  // namespace quillory
