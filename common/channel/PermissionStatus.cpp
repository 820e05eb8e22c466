#include "PermissionStatus.h"

#include <array>
#include <utility>

namespace quillory::protocol {

using namespace Qt::StringLiterals;

namespace {

const std::array<std::pair<PermissionStatus, QString>, 5> &statusNames() {
    static const std::array<std::pair<PermissionStatus, QString>, 5> names{{
        {PermissionStatus::notDetermined, u"notDetermined"_s},
        {PermissionStatus::restricted, u"restricted"_s},
        {PermissionStatus::denied, u"denied"_s},
        {PermissionStatus::authorized, u"authorized"_s},
        {PermissionStatus::unknown, u"unknown"_s},
    }};
    return names;
}

}  // namespace

QString permissionStatusName(PermissionStatus status) {
    for (const auto &[candidate, name] : statusNames()) {
        if (candidate == status) return name;
    }
    return {};
}

PermissionStatus permissionStatusFromName(const QString &name) {
    for (const auto &[status, candidate] : statusNames()) {
        if (candidate == name) return status;
    }
    return PermissionStatus::unknown;
}

}  // namespace quillory::protocol
