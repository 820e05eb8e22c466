#include "LocalCleanupRequest.h"

#include "channel/NativeProtocol.h"

namespace quillory::protocol {

LocalCleanupRequest LocalCleanupRequest::fromMap(const ValueMap &map) {
    return {
        .transcript = valueAt(map, key::transcript).toText().value_or(QString()),
        .modelId = valueAt(map, key::modelId).toText(),
        .modelName = valueAt(map, key::modelName).toText().value_or(QString()),
        .styleId = valueAt(map, key::styleId).toText(),
        .styleName = valueAt(map, key::styleName).toText().value_or(QString()),
    };
}

ValueMap LocalCleanupRequest::toMap() const {
    ValueMap map{{key::transcript, transcript}, {key::modelName, modelName}, {key::styleName, styleName}};
    putIfSet(map, key::modelId, modelId);
    putIfSet(map, key::styleId, styleId);
    return map;
}

}  // namespace quillory::protocol
