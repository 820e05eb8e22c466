#include "platform/linux/XTestAccessibilityTrust.h"

#include <X11/Xlib.h>

#include <memory>

namespace quillory::host {

XTestAccessibilityTrust::XTestAccessibilityTrust(QString displayName) : m_displayName(std::move(displayName)) {}

bool XTestAccessibilityTrust::isTrusted() {
    const QByteArray name = m_displayName.toLocal8Bit();
    const std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(name.isEmpty() ? nullptr : name.constData()),
                                                               XCloseDisplay);
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(display.get(), "XTEST", &opcode, &event, &error);
}

}  // namespace quillory::host
