#pragma once

#include "platform/AccessibilityTrust.h"

#include <QString>

namespace quillory::host {

// On X11 any client may post synthetic events once the display offers the
// XTest extension: trusted = the extension is there.
class XTestAccessibilityTrust : public AccessibilityTrust {
public:
    // An empty display name means $DISPLAY.
    explicit XTestAccessibilityTrust(QString displayName = QString());
    bool isTrusted() override;

private:
    QString m_displayName;
};

}  // namespace quillory::host
