#include "XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quillory::host {

XTestKeyboard::XTestKeyboard(const QString &displayName) : m_connection(displayName) {
    Display *display = m_connection.display();
    if (!display) return;
    int event = 0, error = 0, major = 0, minor = 0;
    m_available = XTestQueryExtension(display, &event, &error, &major, &minor);
}

unsigned int XTestKeyboard::keycodeFor(quint32 keysym) {
    Display *display = m_connection.display();
    // Nothing is selected on this connection; the only events are mapping changes,
    // which must reach Xlib's copy of the keymap before it is searched.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
    }
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    for (int level = 0; level < 2; ++level) {
        for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
            if (XkbKeycodeToKeysym(display, KeyCode(keycode), state.group, level) == keysym) {
                return unsigned(keycode);
            }
        }
    }
    // A layout without the key (Cyrillic, Greek): applications read shortcuts
    // from the first Latin group.
    return XKeysymToKeycode(display, keysym);
}

bool XTestKeyboard::postChord(const std::vector<quint32> &keysyms) {
    if (!m_available) return false;
    Display *display = m_connection.display();
    std::vector<unsigned int> keycodes;
    for (const quint32 keysym : keysyms) {
        const unsigned int keycode = keycodeFor(keysym);
        if (keycode == 0) return false;
        keycodes.push_back(keycode);
    }
    X11ErrorTrap trap(display);
    for (const unsigned int keycode : keycodes) XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    for (auto it = keycodes.rbegin(); it != keycodes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
    return trap.sync() == Success;
}

}  // namespace quillory::host
