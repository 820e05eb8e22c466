#pragma once

#include <QStringList>

namespace quillory::test {

// The unprivileged account that the Wayland test desktops run as
// (scripts/setup creates it): compositors refuse root, and a portal refuses
// callers it cannot look into, so that the compositor, the portal and every
// client of the test run as one user, as in a person's session.
//
// Under root (as in CI), `becomeTestUser` prepares what needs root (the X11
// socket folder Xwayland insists on, the `ownFolders` handed to the user) and
// then makes this process that user for good; otherwise the desktops simply
// run as the current user. It checks that the user can run each of
// `programs`. Throws std::runtime_error, with what to do, when it cannot.
void becomeTestUser(const QStringList &ownFolders, const QStringList &programs);

inline constexpr const char *kTestUserName = "quillory-test";

}  // namespace quillory::test
