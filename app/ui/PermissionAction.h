#pragma once

#include "channel/PermissionStatus.h"

#include <QString>

namespace quillory {
class AppController;
}

namespace quillory::ui {

// The one action behind every permission button. Nothing on Linux is granted
// in a dialog: a missing microphone is a matter for the desktop's sound
// settings, and the recognizer's model and XTest are checked again (the
// program answers a request with the state it finds). A granted one needs
// nothing.
void permissionAction(AppController &controller, const QString &type, protocol::PermissionStatus status);
// What that button says: "Open Sound Settings" or "Check again"; empty when
// the permission is granted.
QString permissionActionLabel(const QString &type, protocol::PermissionStatus status);

}  // namespace quillory::ui
