#pragma once

#include "channel/CaptureKind.h"
#include "channel/CapturePhase.h"
#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory::protocol {

// The argument of "nativeEvent": where a capture is, with what the host knows
// at that point. The host sends `phase` and `recordingActive` with every event,
// `transcript` and `message` when it has them; "recording" events add the
// mode (the first one also `heldShortcut`), and "complete" carries the outcome.
struct CaptureEvent {
    CapturePhase phase = CapturePhase::idle;
    // The host is recording right now.
    std::optional<bool> recordingActive;
    std::optional<QString> transcript;
    // A status line for display.
    std::optional<QString> message;
    std::optional<CaptureKind> mode;
    // The capture lasts while its shortcut is held.
    std::optional<bool> heldShortcut;

    // The outcome of a "complete" capture.
    std::optional<QString> finalText;
    std::optional<QString> audioPath;
    std::optional<qint64> durationMs;
    std::optional<QString> styleId;
    std::optional<QString> styleName;
    // A cleanup model produced `finalText`.
    std::optional<bool> modelUsed;
    std::optional<qint64> transcriptionDurationMs;
    std::optional<qint64> cleanupDurationMs;
    // The text was typed into the application in front.
    std::optional<bool> inserted;
    // The capture's start as ISO-8601 text in UTC, to the second ("2025-03-04T09:15:27Z").
    std::optional<QString> createdAt;
    // The cleanup model and its statistics, when one ran and they are known.
    std::optional<QString> cleanupModelId;
    std::optional<QString> cleanupModelName;
    std::optional<qint64> totalTokens;
    std::optional<double> tokensPerSecond;

    // "phase" must be a text (one that names no phase reads as idle, which is
    // what an unknown phase means to the library). Every other key may be absent
    // or null, but a value of another kind throws FormatException: the event is
    // then not delivered. "mode" is note for the text "note" and dictation for
    // any other; "tokensPerSecond" takes any number.
    static CaptureEvent fromMap(const ValueMap &map);
    // The keys whose values are set.
    ValueMap toMap() const;

    friend bool operator==(const CaptureEvent &, const CaptureEvent &) = default;
};

}  // namespace quillory::protocol
