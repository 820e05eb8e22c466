#pragma once

#include "channel/Value.h"

#include <QString>

namespace quillory {

// The host's report on permissions and capabilities.
struct PermissionSnapshot {
    QString microphone = QStringLiteral("unknown");
    QString speech = QStringLiteral("unknown");
    QString accessibility = QStringLiteral("unknown");
    QString foundationModel = QStringLiteral("unknown");
    bool onDeviceSpeech = false;

    // What the library assumes before the host first answers.
    static PermissionSnapshot initial();
    // Absent keys (and values of another kind) keep the defaults above; keys
    // the record does not know are ignored.
    static PermissionSnapshot fromMap(const ValueMap &map);

    bool microphoneReady() const { return microphone == u"authorized"; }
    bool speechReady() const { return speech == u"authorized"; }
    bool accessibilityReady() const { return accessibility == u"authorized"; }
    bool coreReady() const { return microphoneReady() && speechReady(); }

    friend bool operator==(const PermissionSnapshot &, const PermissionSnapshot &) = default;
};

}  // namespace quillory
