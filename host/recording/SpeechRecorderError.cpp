/*
 * Gives each recorder failure the sentence shown to the user and keeps its case for callers that
 * need to tell failures apart.
 */
#include "recording/SpeechRecorderError.h"

#include "channel/Wording.h"

namespace quillory::host {

using namespace Qt::StringLiterals;

// `description` is static, so it can run here before `m_case` is set.
SpeechRecorderError::SpeechRecorderError(Case errorCase) : Exception(description(errorCase)), m_case(errorCase) {}

QString SpeechRecorderError::description(Case errorCase) {
    switch (errorCase) {
    case Case::RecognizerUnavailable:
        return u"%1 cannot recognize the current language: it knows English only, with the Debian package %2 "
               u"installed."_s.arg(wording::systemRecognizerName(), wording::systemRecognizerPackage());
    case Case::OnDeviceUnavailable:
        return u"On-device speech recognition is not installed for the current language. You can change this in Quillory Settings."_s;
    case Case::AudioInputUnavailable:
        return u"The microphone could not be started. Check that an input device is connected."_s;
    }
    // Every case must return above: a new one without a branch would reach this and be undefined
    // behaviour.
    Q_UNREACHABLE();
}

}  // namespace quillory::host
