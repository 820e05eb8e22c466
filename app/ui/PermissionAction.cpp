#include "ui/PermissionAction.h"

#include "controller/AppController.h"
#include "ui/Detached.h"

namespace quillory::ui {

void permissionAction(AppController &controller, const QString &type, const QString &status) {
    if (status == u"notDetermined" || type == u"accessibility") {
        startAction(controller.requestPermission(type), "Requesting a permission failed:");
    } else if (status != u"authorized") {
        startAction(controller.openPermissionSettings(type), "Opening the permission settings failed:");
    }
}

}  // namespace quillory::ui
