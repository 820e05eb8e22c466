#include "WhisperLibrary.h"

#include "channel/Errors.h"
#include "inference/EngineError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>

#include <whisper.h>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcWhisper, "quillory.whisper", QtWarningMsg)

namespace quillory {

namespace {

// whisper.cpp narrates every load and run at INFO level; keep its warnings and
// errors in Quillory's log, the rest only when the category is enabled.
void forwardLog(ggml_log_level level, const char *text, void *) {
    const QString line = QString::fromUtf8(text).trimmed();
    if (line.isEmpty()) return;
    switch (level) {
    case GGML_LOG_LEVEL_ERROR: qCCritical(lcWhisper).noquote() << line; break;
    case GGML_LOG_LEVEL_WARN: qCWarning(lcWhisper).noquote() << line; break;
    default: qCDebug(lcWhisper).noquote() << line; break;
    }
}

// No sample reaches the smallest step of 16-bit audio.
bool isSilent(const std::vector<float> &samples) {
    constexpr float kSmallestStep = 1.0f / 32768.0f;
    return std::none_of(samples.begin(), samples.end(),
                        [](float sample) { return std::fabs(sample) >= kSmallestStep; });
}

void installLogOnce() {
    static std::once_flag once;
    std::call_once(once, [] { whisper_log_set(forwardLog, nullptr); });
}

}  // namespace

void WhisperLibrary::ContextDeleter::operator()(whisper_context *context) const {
    whisper_free(context);
}

WhisperLibrary::WhisperLibrary() { installLogOnce(); }

WhisperLibrary::~WhisperLibrary() = default;

void WhisperLibrary::load(const QString &modelPath) {
    unload();
    whisper_context_params params = whisper_context_default_params();
    const QByteArray nativePath = QFile::encodeName(modelPath);
    m_context.reset(whisper_init_from_file_with_params(nativePath.constData(), params));
    if (!m_context) throw EngineError(u"Model load failed."_s);
    m_modelPath = modelPath;
}

whisper_full_params WhisperLibrary::fullParams(const WhisperRequest &request, const QByteArray &language) {
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = request.threads;
    params.translate = request.translateToEnglish;
    params.no_timestamps = request.noTimestamps;
    params.no_context = request.noContext;
    params.suppress_nst = request.suppressNonSpeechTokens;
    params.split_on_word = request.splitOnWord;
    params.tdrz_enable = request.diarize;
    if (request.noTemperatureFallback) params.temperature_inc = 0.0f;
    params.language = language.constData();
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    return params;
}

QString WhisperLibrary::transcribe(const QString &modelPath, const std::vector<float> &samples,
                                   const WhisperRequest &request) {
    if (!m_context || m_modelPath != modelPath) load(modelPath);
    // whisper.cpp fails to detect a language in nothing, and may hear words in silence.
    if (isSilent(samples)) return {};
    const QByteArray language = request.language.toUtf8();
    const whisper_full_params params = fullParams(request, language);
    QElapsedTimer clock;
    clock.start();
    const int status = whisper_full(m_context.get(), params, samples.data(), static_cast<int>(samples.size()));
    // The engine's own share of a capture's time, for the capture benchmark.
    qCDebug(lcWhisper).noquote() << u"whisper_full: %1 ms"_s.arg(double(clock.nsecsElapsed()) / 1e6, 0, 'f', 1);
    if (status != 0) throw EngineError(u"Transcription failed (whisper.cpp error %1)."_s.arg(status));

    QString text;
    const int segments = whisper_full_n_segments(m_context.get());
    for (int segment = 0; segment < segments; ++segment) {
        text += QString::fromUtf8(whisper_full_get_segment_text(m_context.get(), segment));
    }
    return text;
}

void WhisperLibrary::unload() {
    m_context.reset();
    m_modelPath.clear();
}

}  // namespace quillory
