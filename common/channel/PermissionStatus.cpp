#include "PermissionStatus.h"

#include "channel/NameTable.h"

namespace quillory::protocol {

using namespace Qt::StringLiterals;

namespace {

const NameTable<PermissionStatus, 5> &statusNames() {
    static const NameTable<PermissionStatus, 5> names({{
        {PermissionStatus::notDetermined, u"notDetermined"_s},
        {PermissionStatus::restricted, u"restricted"_s},
        {PermissionStatus::denied, u"denied"_s},
        {PermissionStatus::authorized, u"authorized"_s},
        {PermissionStatus::unknown, u"unknown"_s},
    }});
    return names;
}

}  // namespace

QString permissionStatusName(PermissionStatus status) { return statusNames().nameOf(status); }

PermissionStatus permissionStatusFromName(const QString &name) {
    return statusNames().valueNamed(name).value_or(PermissionStatus::unknown);
}

}  // namespace quillory::protocol
