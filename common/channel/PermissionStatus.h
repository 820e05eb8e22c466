#pragma once

#include <QString>

namespace quillory::protocol {

// The state of one permission in the host's report. The accessibility
// permission is only ever `authorized` or `denied`.
enum class PermissionStatus { notDetermined, restricted, denied, authorized, unknown };

// The wire form: "notDetermined", "restricted", "denied", "authorized", "unknown".
QString permissionStatusName(PermissionStatus status);
// The status a wire text names; `unknown` for every other text, as for a
// status the host itself does not know.
PermissionStatus permissionStatusFromName(const QString &name);

}  // namespace quillory::protocol
