#pragma once

#include <QString>

#include <optional>

namespace quillory::protocol {

// The phase a "nativeEvent" reports.
enum class CapturePhase {
    idle,
    recording,
    transcribing,
    cleaning,
    choosing,
    processing,
    complete,
    noSpeech,
    permissionRequired,
    error,
};

// The wire form: "idle", "recording", ..., "noSpeech", "permissionRequired", "error".
QString capturePhaseName(CapturePhase phase);
std::optional<CapturePhase> capturePhaseFromName(const QString &name);

}  // namespace quillory::protocol
