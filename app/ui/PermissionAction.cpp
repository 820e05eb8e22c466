#include "ui/PermissionAction.h"

#include "channel/NativeProtocol.h"
#include "controller/AppController.h"
#include "ui/Detached.h"

#include <QCoreApplication>

namespace quillory::ui {

using protocol::PermissionStatus;

namespace {

bool opensSettings(const QString &type, PermissionStatus status) {
    return type == protocol::permission::microphone && status != PermissionStatus::notDetermined;
}

}  // namespace

void permissionAction(AppController &controller, const QString &type, PermissionStatus status) {
    if (status == PermissionStatus::authorized) return;
    if (opensSettings(type, status)) {
        startAction(controller.openPermissionSettings(type), "Opening the permission settings failed:");
    } else {
        startAction(controller.requestPermission(type), "Requesting a permission failed:");
    }
}

QString permissionActionLabel(const QString &type, PermissionStatus status) {
    if (status == PermissionStatus::authorized) return {};
    if (opensSettings(type, status)) {
        return QCoreApplication::translate("quillory::ui::PermissionAction", "Open Sound Settings");
    }
    return QCoreApplication::translate("quillory::ui::PermissionAction", "Check again");
}

}  // namespace quillory::ui
