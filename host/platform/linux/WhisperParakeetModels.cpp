#include "platform/linux/WhisperParakeetModels.h"

#include "channel/Errors.h"

#include <QFile>

#include <parakeet.h>

namespace quillory::host {

using namespace Qt::StringLiterals;

WhisperParakeetModels::WhisperParakeetModels(const QString &modelFile) {
    parakeet_context_params params = parakeet_context_default_params();
    params.use_gpu = false;  // the CPU build: no GPU backend is compiled in
    m_context = parakeet_init_from_file_with_params_no_state(QFile::encodeName(modelFile).constData(), params);
    if (!m_context) throw StateError(u"whisper.cpp could not load the Parakeet model "_s + modelFile + u"."_s);
}

WhisperParakeetModels::~WhisperParakeetModels() { parakeet_free(m_context); }

}  // namespace quillory::host
