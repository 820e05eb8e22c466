#pragma once

#include "channel/PermissionStatus.h"

#include <QString>

namespace quillory {
class AppController;
}

namespace quillory::ui {

// The one action behind every permission button: ask the system while it has
// not asked yet (and always for accessibility, whose prompt the system shows
// itself), else open the settings unless the permission is granted.
void permissionAction(AppController &controller, const QString &type, protocol::PermissionStatus status);

}  // namespace quillory::ui
