#include "NativeCaptureEvent.h"

#include "channel/TypedFields.h"

namespace quillory {

using namespace Qt::StringLiterals;

NativeCaptureEvent NativeCaptureEvent::fromMap(const ValueMap &map) {
    const TypedFields fields(map, u"nativeEvent"_s);
    NativeCaptureEvent event;
    event.phase = fields.requiredText(u"phase"_s);
    event.transcript = fields.optionalText(u"transcript"_s);
    event.message = fields.optionalText(u"message"_s);
    event.finalText = fields.optionalText(u"finalText"_s);
    event.audioPath = fields.optionalText(u"audioPath"_s);
    event.durationMs = fields.optionalInt(u"durationMs"_s);
    event.transcriptionDurationMs = fields.optionalInt(u"transcriptionDurationMs"_s);
    event.cleanupDurationMs = fields.optionalInt(u"cleanupDurationMs"_s);
    event.totalTokens = fields.optionalInt(u"totalTokens"_s);
    event.tokensPerSecond = fields.optionalNumber(u"tokensPerSecond"_s);
    event.mode = fields.optionalText(u"mode"_s);
    event.styleId = fields.optionalText(u"styleId"_s);
    event.styleName = fields.optionalText(u"styleName"_s);
    event.modelUsed = fields.optionalBool(u"modelUsed"_s);
    event.cleanupModelId = fields.optionalText(u"cleanupModelId"_s);
    event.cleanupModelName = fields.optionalText(u"cleanupModelName"_s);
    event.recordingActive = fields.optionalBool(u"recordingActive"_s);
    event.heldShortcut = fields.optionalBool(u"heldShortcut"_s);
    fields.optionalBool(u"inserted"_s);  // checked, not kept
    if (const auto createdAt = fields.optionalText(u"createdAt"_s)) {
        event.createdAt = DateTime::tryParse(*createdAt);
    }
    return event;
}

}  // namespace quillory
