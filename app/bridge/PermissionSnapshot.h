#pragma once

#include "channel/PermissionReport.h"
#include "channel/PermissionStatus.h"
#include "channel/Value.h"

#include <QString>

namespace quillory {

// The host's report on permissions and capabilities, as the library keeps it.
struct PermissionSnapshot {
    using Status = protocol::PermissionStatus;

    Status microphone = Status::unknown;
    Status speech = Status::unknown;
    Status accessibility = Status::unknown;
    QString foundationModel = QStringLiteral("unknown");
    bool onDeviceSpeech = false;

    // What the library assumes before the host first answers.
    static PermissionSnapshot initial();
    static PermissionSnapshot from(const protocol::PermissionReport &report);
    // Absent keys (and values of another kind) keep the defaults above; keys
    // the record does not know are ignored.
    static PermissionSnapshot fromMap(const ValueMap &map) { return from(protocol::PermissionReport::fromMap(map)); }

    bool microphoneReady() const { return microphone == Status::authorized; }
    bool speechReady() const { return speech == Status::authorized; }
    bool accessibilityReady() const { return accessibility == Status::authorized; }
    bool coreReady() const { return microphoneReady() && speechReady(); }

    friend bool operator==(const PermissionSnapshot &, const PermissionSnapshot &) = default;
};

}  // namespace quillory
