/*
 * Opens a new connection for each question and asks the server whether it offers XTest, so the
 * answer reflects the display at that moment; an unreachable display counts as not trusted.
 */
#include "platform/x11/XTestAccessibilityTrust.h"

#include "platform/x11/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quillory::host {

XTestAccessibilityTrust::XTestAccessibilityTrust(QString displayName) : m_displayName(std::move(displayName)) {}

bool XTestAccessibilityTrust::isTrusted() {
    const X11Connection connection(m_displayName);
    if (!connection) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(connection.display(), &event, &error, &major, &minor);
}

}  // namespace quillory::host
