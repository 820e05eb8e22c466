#include "ShortcutCaptureResult.h"

#include "channel/NativeProtocol.h"

namespace quillory::protocol {

ShortcutCaptureResult ShortcutCaptureResult::fromMap(const ValueMap &map) {
    return {
        .valid = valueAt(map, key::valid).toBool().value_or(false),
        .binding = ShortcutBinding::tryFromMap(map),
        .message = valueAt(map, key::message).toText(),
    };
}

ValueMap ShortcutCaptureResult::toMap() const {
    ValueMap map = binding ? binding->toMap() : ValueMap();
    map.insert_or_assign(key::valid, valid);
    putIfSet(map, key::message, message);
    return map;
}

}  // namespace quillory::protocol
