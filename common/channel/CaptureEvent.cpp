#include "CaptureEvent.h"

#include "channel/NativeProtocol.h"
#include "channel/TypedFields.h"

namespace quillory::protocol {

CaptureEvent CaptureEvent::fromMap(const ValueMap &map) {
    const TypedFields fields(map, method::nativeEvent);
    const auto mode = fields.optionalText(key::mode);
    return {
        .phase = capturePhaseFromName(fields.requiredText(key::phase)).value_or(CapturePhase::idle),
        .recordingActive = fields.optionalBool(key::recordingActive),
        .transcript = fields.optionalText(key::transcript),
        .message = fields.optionalText(key::message),
        .mode = mode ? std::optional(captureKindFromStorage(*mode)) : std::nullopt,
        .heldShortcut = fields.optionalBool(key::heldShortcut),
        .finalText = fields.optionalText(key::finalText),
        .audioPath = fields.optionalText(key::audioPath),
        .durationMs = fields.optionalInt(key::durationMs),
        .styleId = fields.optionalText(key::styleId),
        .styleName = fields.optionalText(key::styleName),
        .modelUsed = fields.optionalBool(key::modelUsed),
        .transcriptionDurationMs = fields.optionalInt(key::transcriptionDurationMs),
        .cleanupDurationMs = fields.optionalInt(key::cleanupDurationMs),
        .inserted = fields.optionalBool(key::inserted),
        .createdAt = fields.optionalText(key::createdAt),
        .cleanupModelId = fields.optionalText(key::cleanupModelId),
        .cleanupModelName = fields.optionalText(key::cleanupModelName),
        .totalTokens = fields.optionalInt(key::totalTokens),
        .tokensPerSecond = fields.optionalNumber(key::tokensPerSecond),
    };
}

ValueMap CaptureEvent::toMap() const {
    ValueMap map{{key::phase, capturePhaseName(phase)}};
    putIfSet(map, key::recordingActive, recordingActive);
    putIfSet(map, key::transcript, transcript);
    putIfSet(map, key::message, message);
    if (mode) map.insert_or_assign(key::mode, captureKindName(*mode));
    putIfSet(map, key::heldShortcut, heldShortcut);
    putIfSet(map, key::finalText, finalText);
    putIfSet(map, key::audioPath, audioPath);
    putIfSet(map, key::durationMs, durationMs);
    putIfSet(map, key::styleId, styleId);
    putIfSet(map, key::styleName, styleName);
    putIfSet(map, key::modelUsed, modelUsed);
    putIfSet(map, key::transcriptionDurationMs, transcriptionDurationMs);
    putIfSet(map, key::cleanupDurationMs, cleanupDurationMs);
    putIfSet(map, key::inserted, inserted);
    putIfSet(map, key::createdAt, createdAt);
    putIfSet(map, key::cleanupModelId, cleanupModelId);
    putIfSet(map, key::cleanupModelName, cleanupModelName);
    putIfSet(map, key::totalTokens, totalTokens);
    putIfSet(map, key::tokensPerSecond, tokensPerSecond);
    return map;
}

}  // namespace quillory::protocol
