#include "TranscribeWithParakeetArguments.h"

#include "channel/NativeProtocol.h"

namespace quillory::protocol {

TranscribeWithParakeetArguments TranscribeWithParakeetArguments::fromMap(const ValueMap &map) {
    TranscribeWithParakeetArguments arguments{
        .modelPath = valueAt(map, key::modelPath).toText(),
        .audioPath = valueAt(map, key::audioPath).toText(),
    };
    if (const auto language = valueAt(map, key::language).toText()) arguments.language = *language;
    return arguments;
}

ValueMap TranscribeWithParakeetArguments::toMap() const {
    ValueMap map{{key::language, language}};
    putIfSet(map, key::modelPath, modelPath);
    putIfSet(map, key::audioPath, audioPath);
    return map;
}

}  // namespace quillory::protocol
