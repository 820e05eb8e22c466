#include "parakeet/ParakeetServiceError.h"

namespace quillory::host {

using namespace Qt::StringLiterals;

ParakeetServiceError::ParakeetServiceError(Case errorCase) : Exception(description(errorCase)), m_case(errorCase) {}

QString ParakeetServiceError::description(Case errorCase) {
    switch (errorCase) {
    case Case::ModelNotInstalled:
        return u"Parakeet TDT 0.6B v3 is not downloaded."_s;
    case Case::ModelNotLoaded:
        return u"The Parakeet transcription runtime is unavailable."_s;
    case Case::AudioMissing:
        return u"The recorded audio file is missing."_s;
    }
    Q_UNREACHABLE();
}

}  // namespace quillory::host
