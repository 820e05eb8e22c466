#include "platform/whispercpp/WhisperParakeetModels.h"

#include "channel/Errors.h"

#include <QFile>
#include <QLoggingCategory>

#include <parakeet.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcParakeet, "quillory.parakeet", QtWarningMsg)

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

// whisper.cpp narrates every load and run at INFO level; keep its warnings and
// errors in Quillory's log, the rest only when the category is enabled.
void forwardLog(ggml_log_level level, const char *text, void *) {
    const QString line = QString::fromUtf8(text).trimmed();
    if (line.isEmpty()) return;
    switch (level) {
    case GGML_LOG_LEVEL_ERROR: qCCritical(lcParakeet).noquote() << line; break;
    case GGML_LOG_LEVEL_WARN: qCWarning(lcParakeet).noquote() << line; break;
    default: qCDebug(lcParakeet).noquote() << line; break;
    }
}

}  // namespace

WhisperParakeetModels::WhisperParakeetModels(const QString &modelFile) {
    static std::once_flag once;
    std::call_once(once, [] { parakeet_log_set(forwardLog, nullptr); });
    parakeet_context_params params = parakeet_context_default_params();
    params.use_gpu = false;  // the CPU build: no GPU backend is compiled in
    m_context = parakeet_init_from_file_with_params_no_state(QFile::encodeName(modelFile).constData(), params);
    if (!m_context) throw StateError(u"whisper.cpp could not load the Parakeet model "_s + modelFile + u"."_s);
}

WhisperParakeetModels::~WhisperParakeetModels() { parakeet_free(m_context); }

}  // namespace quillory::host
