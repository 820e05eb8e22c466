#include "AppSettings.h"

namespace quillory {

AppSettings AppSettings::copyWith(const Changes &changes) const {
    AppSettings copy = *this;
    copy.requireOnDeviceSpeech = changes.requireOnDeviceSpeech.value_or(requireOnDeviceSpeech);
    copy.automaticallyPaste = changes.automaticallyPaste.value_or(automaticallyPaste);
    copy.keepAudio = changes.keepAudio.value_or(keepAudio);
    copy.selectedStyleId = changes.selectedStyleId.value_or(selectedStyleId);
    copy.cleanupModelId = changes.cleanupModelId.value_or(cleanupModelId);
    copy.transcriptionModelId = changes.transcriptionModelId.value_or(transcriptionModelId);
    copy.transcriptionLanguage = changes.transcriptionLanguage.value_or(transcriptionLanguage);
    copy.dictationShortcut = changes.dictationShortcut.value_or(dictationShortcut);
    copy.noteShortcut = changes.noteShortcut.value_or(noteShortcut);
    return copy;
}

}  // namespace quillory
