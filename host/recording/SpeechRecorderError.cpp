#include "recording/SpeechRecorderError.h"

namespace quillory::host {

using namespace Qt::StringLiterals;

SpeechRecorderError::SpeechRecorderError(Case errorCase) : Exception(description(errorCase)), m_case(errorCase) {}

QString SpeechRecorderError::description(Case errorCase) {
    switch (errorCase) {
    case Case::RecognizerUnavailable:
        return u"Apple Speech Recognition is unavailable for the current language."_s;
    case Case::OnDeviceUnavailable:
        return u"On-device speech recognition is not installed for the current language. You can change this in Quillory Settings."_s;
    case Case::AudioInputUnavailable:
        return u"The microphone could not be started. Check that an input device is connected."_s;
    }
    Q_UNREACHABLE();
}

}  // namespace quillory::host
