#include "ui/PermissionAction.h"

#include "controller/AppController.h"
#include "ui/Detached.h"

#include <QCoreApplication>

namespace quillory::ui {

namespace {

bool opensSettings(const QString &type, const QString &status) {
    return type == u"microphone" && status != u"notDetermined";
}

}  // namespace

void permissionAction(AppController &controller, const QString &type, const QString &status) {
    if (status == u"authorized") return;
    if (opensSettings(type, status)) {
        startAction(controller.openPermissionSettings(type), "Opening the permission settings failed:");
    } else {
        startAction(controller.requestPermission(type), "Requesting a permission failed:");
    }
}

QString permissionActionLabel(const QString &type, const QString &status) {
    if (status == u"authorized") return {};
    if (opensSettings(type, status)) {
        return QCoreApplication::translate("quillory::ui::PermissionAction", "Open Sound Settings");
    }
    return QCoreApplication::translate("quillory::ui::PermissionAction", "Check again");
}

}  // namespace quillory::ui
