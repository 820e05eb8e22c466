#pragma once

#include "channel/PermissionStatus.h"
#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory::protocol {

// The reply of "bootstrap" and "permissionStatus": the host's report on the
// permissions and capabilities a capture needs, with the display names of the
// two shortcuts.
struct PermissionReport {
    PermissionStatus microphone = PermissionStatus::unknown;
    PermissionStatus speech = PermissionStatus::unknown;
    PermissionStatus accessibility = PermissionStatus::unknown;
    // The system's foundation model: "available", "unsupportedOS",
    // "deviceNotEligible", "appleIntelligenceNotEnabled", "modelNotReady" or "unavailable".
    QString foundationModel = QStringLiteral("unknown");
    // Speech recognition can run on this computer for the selected language.
    bool onDeviceSpeech = false;
    // The shortcuts' display names ("⇧⌘X"); the library does not read them.
    std::optional<QString> dictationShortcut;
    std::optional<QString> noteShortcut;

    // A key that is absent or of another kind keeps the default above.
    static PermissionReport fromMap(const ValueMap &map);
    ValueMap toMap() const;

    friend bool operator==(const PermissionReport &, const PermissionReport &) = default;
};

}  // namespace quillory::protocol
