#pragma once

#include "channel/Errors.h"

namespace quillory::host {

// The Parakeet service's own failures; `what()` is the description the user sees.
class ParakeetServiceError : public Exception {
public:
    enum class Case { ModelNotInstalled, ModelNotLoaded, AudioMissing };

    explicit ParakeetServiceError(Case errorCase);
    Case errorCase() const { return m_case; }

    static QString description(Case errorCase);

private:
    Case m_case;
};

}  // namespace quillory::host
