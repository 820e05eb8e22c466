#pragma once

#include "base/DateTime.h"
#include "channel/CaptureEvent.h"
#include "channel/CaptureKind.h"
#include "channel/CapturePhase.h"
#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory {

// One capture event from the host ("nativeEvent"), as the library keeps it:
// the channel's record with its start as a local date-time, without whether
// the text was inserted.
struct NativeCaptureEvent {
    protocol::CapturePhase phase = protocol::CapturePhase::idle;
    std::optional<QString> transcript;
    std::optional<QString> message;
    std::optional<QString> finalText;
    std::optional<QString> audioPath;
    std::optional<qint64> durationMs;
    std::optional<qint64> transcriptionDurationMs;
    std::optional<qint64> cleanupDurationMs;
    std::optional<qint64> totalTokens;
    std::optional<double> tokensPerSecond;
    std::optional<CaptureKind> mode;
    std::optional<QString> styleId;
    std::optional<QString> styleName;
    std::optional<bool> modelUsed;
    std::optional<QString> cleanupModelId;
    std::optional<QString> cleanupModelName;
    std::optional<bool> recordingActive;
    std::optional<bool> heldShortcut;
    std::optional<DateTime> createdAt;  // nothing when absent or not a date-time

    static NativeCaptureEvent from(const protocol::CaptureEvent &event);
    // Absent keys and null values give nothing; a present value of another kind
    // (a text "durationMs", a non-boolean "inserted") throws FormatException.
    static NativeCaptureEvent fromMap(const ValueMap &map) { return from(protocol::CaptureEvent::fromMap(map)); }
};

}  // namespace quillory
