#include "NativeCaptureEvent.h"

namespace quillory {

NativeCaptureEvent NativeCaptureEvent::from(const protocol::CaptureEvent &event) {
    return {
        .phase = event.phase,
        .transcript = event.transcript,
        .message = event.message,
        .finalText = event.finalText,
        .audioPath = event.audioPath,
        .durationMs = event.durationMs,
        .transcriptionDurationMs = event.transcriptionDurationMs,
        .cleanupDurationMs = event.cleanupDurationMs,
        .totalTokens = event.totalTokens,
        .tokensPerSecond = event.tokensPerSecond,
        .mode = event.mode,
        .styleId = event.styleId,
        .styleName = event.styleName,
        .modelUsed = event.modelUsed,
        .cleanupModelId = event.cleanupModelId,
        .cleanupModelName = event.cleanupModelName,
        .recordingActive = event.recordingActive,
        .heldShortcut = event.heldShortcut,
        .createdAt = event.createdAt ? DateTime::tryParse(*event.createdAt) : std::nullopt,
    };
}

}  // namespace quillory
