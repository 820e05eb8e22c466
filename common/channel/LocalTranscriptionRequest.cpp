#include "LocalTranscriptionRequest.h"

#include "channel/NativeProtocol.h"

namespace quillory::protocol {

LocalTranscriptionRequest LocalTranscriptionRequest::fromMap(const ValueMap &map) {
    return {
        .audioPath = valueAt(map, key::audioPath).toText().value_or(QString()),
        .modelId = valueAt(map, key::modelId).toText(),
    };
}

ValueMap LocalTranscriptionRequest::toMap() const {
    ValueMap map{{key::audioPath, audioPath}};
    putIfSet(map, key::modelId, modelId);
    return map;
}

}  // namespace quillory::protocol
