#include "ConfigureArguments.h"

#include "channel/NativeProtocol.h"

namespace quillory::protocol {

namespace {

std::optional<ValueMap> mapAt(const ValueMap &map, const QString &name) {
    const ValueMap *value = valueAt(map, name).toMap();
    return value ? std::optional(*value) : std::nullopt;
}

}  // namespace

ConfigureArguments ConfigureArguments::fromMap(const ValueMap &map) {
    return {
        .styleId = valueAt(map, key::styleId).toText(),
        .styleName = valueAt(map, key::styleName).toText(),
        .prompt = valueAt(map, key::prompt).toText(),
        .requireOnDeviceSpeech = valueAt(map, key::requireOnDeviceSpeech).toBool(),
        .automaticallyPaste = valueAt(map, key::automaticallyPaste).toBool(),
        .cleanupModelId = valueAt(map, key::cleanupModelId).toText(),
        .cleanupModelName = valueAt(map, key::cleanupModelName).toText(),
        .transcriptionModelId = valueAt(map, key::transcriptionModelId).toText(),
        .transcriptionLanguage = valueAt(map, key::transcriptionLanguage).toText(),
        .dictationShortcut = mapAt(map, key::dictationShortcut),
        .noteShortcut = mapAt(map, key::noteShortcut),
    };
}

ValueMap ConfigureArguments::toMap() const {
    ValueMap map;
    putIfSet(map, key::styleId, styleId);
    putIfSet(map, key::styleName, styleName);
    putIfSet(map, key::prompt, prompt);
    putIfSet(map, key::requireOnDeviceSpeech, requireOnDeviceSpeech);
    putIfSet(map, key::automaticallyPaste, automaticallyPaste);
    putIfSet(map, key::cleanupModelId, cleanupModelId);
    putIfSet(map, key::cleanupModelName, cleanupModelName);
    putIfSet(map, key::transcriptionModelId, transcriptionModelId);
    putIfSet(map, key::transcriptionLanguage, transcriptionLanguage);
    putIfSet(map, key::dictationShortcut, dictationShortcut);
    putIfSet(map, key::noteShortcut, noteShortcut);
    return map;
}

}  // namespace quillory::protocol
