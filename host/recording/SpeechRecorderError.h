#pragma once

#include "channel/Errors.h"

namespace quillory::host {

// The recorder's own failures; `what()` is the description the user sees.
class SpeechRecorderError : public Exception {
public:
    enum class Case { RecognizerUnavailable, OnDeviceUnavailable, AudioInputUnavailable };

    explicit SpeechRecorderError(Case errorCase);
    Case errorCase() const { return m_case; }

    static QString description(Case errorCase);

private:
    Case m_case;
};

}  // namespace quillory::host
