#include "LocalCleanupReply.h"

#include "channel/NativeProtocol.h"

namespace quillory::protocol {

LocalCleanupReply LocalCleanupReply::cleaned(QString text, QString modelId, QString modelName,
                                             std::optional<qint64> totalTokens, std::optional<double> tokensPerSecond) {
    return {
        .text = std::move(text),
        .modelId = std::move(modelId),
        .modelName = std::move(modelName),
        .totalTokens = totalTokens,
        .tokensPerSecond = tokensPerSecond,
    };
}

LocalCleanupReply LocalCleanupReply::fromMap(const ValueMap &map) {
    const bool success = valueAt(map, key::success).toBool() == true;
    return {
        .text = success ? valueAt(map, key::text).toText() : std::nullopt,
        .error = valueAt(map, key::error).toText(),
        .modelId = valueAt(map, key::modelId).toText(),
        .modelName = valueAt(map, key::modelName).toText(),
        .totalTokens = valueAt(map, key::totalTokens).toInt(),
        .tokensPerSecond = valueAt(map, key::tokensPerSecond).toReal(),
    };
}

ValueMap LocalCleanupReply::toMap() const {
    ValueMap map{{key::success, succeeded()}};
    putIfSet(map, key::error, error);
    if (!succeeded()) return map;
    map.insert_or_assign(key::text, *text);
    putIfSet(map, key::modelId, modelId);
    putIfSet(map, key::modelName, modelName);
    map.insert_or_assign(key::totalTokens, valueOrNull(totalTokens));
    map.insert_or_assign(key::tokensPerSecond, valueOrNull(tokensPerSecond));
    return map;
}

}  // namespace quillory::protocol
