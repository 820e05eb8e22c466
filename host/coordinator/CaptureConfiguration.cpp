/*
 * Merges a configure request into the current capture settings, field by field; a field the
 * request leaves out keeps its value.
 */
#include "coordinator/CaptureConfiguration.h"

namespace quillory::host {

void CaptureConfiguration::apply(const protocol::ConfigureArguments &arguments) {
    // Presence decides, not content: a request with only an empty prompt clears `prompt` and keeps
    // the other eight.
    styleId = arguments.styleId.value_or(styleId);
    styleName = arguments.styleName.value_or(styleName);
    prompt = arguments.prompt.value_or(prompt);
    requireOnDeviceSpeech = arguments.requireOnDeviceSpeech.value_or(requireOnDeviceSpeech);
    automaticallyPaste = arguments.automaticallyPaste.value_or(automaticallyPaste);
    cleanupModelId = arguments.cleanupModelId.value_or(cleanupModelId);
    cleanupModelName = arguments.cleanupModelName.value_or(cleanupModelName);
    transcriptionModelId = arguments.transcriptionModelId.value_or(transcriptionModelId);
    transcriptionLanguage = arguments.transcriptionLanguage.value_or(transcriptionLanguage);
}

}  // namespace quillory::host
