#include "LocalTranscriptionReply.h"

#include "channel/NativeProtocol.h"

namespace quillory::protocol {

LocalTranscriptionReply LocalTranscriptionReply::fromMap(const ValueMap &map) {
    const bool success = valueAt(map, key::success).toBool() == true;
    return {
        .text = success ? valueAt(map, key::text).toText() : std::nullopt,
        .error = valueAt(map, key::error).toText(),
    };
}

ValueMap LocalTranscriptionReply::toMap() const {
    ValueMap map{{key::success, succeeded()}};
    putIfSet(map, key::text, text);
    putIfSet(map, key::error, error);
    return map;
}

}  // namespace quillory::protocol
