#include "ui/PermissionAction.h"

#include "channel/NativeProtocol.h"
#include "controller/AppController.h"
#include "ui/Detached.h"

namespace quillory::ui {

void permissionAction(AppController &controller, const QString &type, protocol::PermissionStatus status) {
    using protocol::PermissionStatus;
    if (status == PermissionStatus::notDetermined || type == protocol::permission::accessibility) {
        startAction(controller.requestPermission(type), "Requesting a permission failed:");
    } else if (status != PermissionStatus::authorized) {
        startAction(controller.openPermissionSettings(type), "Opening the permission settings failed:");
    }
}

}  // namespace quillory::ui
