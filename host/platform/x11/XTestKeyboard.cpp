#include "XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <utility>

namespace quillory::host {

XTestKeyboard::XTestKeyboard(const QString &displayName) : m_connection(displayName) {
    Display *display = m_connection.display();
    if (!display) return;
    int event = 0, error = 0, major = 0, minor = 0;
    m_available = XTestQueryExtension(display, &event, &error, &major, &minor);
}

XTestKeyboard::~XTestKeyboard() { giveBackBorrowedKey(); }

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
    // Another group: applications read shortcuts from a Latin group of the layout.
    return XKeysymToKeycode(display, keysym);
}

namespace {

// The keysyms of one keycode in the core keyboard mapping (every group's).
std::vector<KeySym> keysymsOf(Display *display, unsigned int keycode) {
    int perKeycode = 0;
    KeySym *mapped = XGetKeyboardMapping(display, KeyCode(keycode), 1, &perKeycode);
    std::vector<KeySym> keysyms;
    if (mapped) {
        keysyms.assign(mapped, mapped + perKeycode);
        XFree(mapped);
    }
    return keysyms;
}

bool isUnused(const std::vector<KeySym> &keysyms) {
    return std::all_of(keysyms.begin(), keysyms.end(), [](KeySym keysym) { return keysym == NoSymbol; });
}

}  // namespace

unsigned int XTestKeyboard::borrowKeycodeFor(quint32 keysym) {
    giveBackBorrowedKey();
    Display *display = m_connection.display();
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    // From the top: the highest keycodes are the least likely to be on a keyboard.
    for (int keycode = maxKeycode; keycode >= minKeycode; --keycode) {
        if (!isUnused(keysymsOf(display, unsigned(keycode)))) continue;
        KeySym lower = NoSymbol, upper = NoSymbol;
        XConvertCase(keysym, &lower, &upper);
        KeySym keysyms[] = {lower, upper};
        X11ErrorTrap trap(display);
        XChangeKeyboardMapping(display, keycode, 2, keysyms, 1);
        if (trap.sync() != Success) return 0;
        m_borrowed = BorrowedKey{unsigned(keycode), keysym};
        return unsigned(keycode);
    }
    return 0;
}

void XTestKeyboard::giveBackBorrowedKey() {
    if (!m_borrowed) return;
    const BorrowedKey borrowed = *std::exchange(m_borrowed, std::nullopt);
    Display *display = m_connection.display();
    // A new layout replaced the whole mapping, this keycode included: nothing is ours any more.
    const std::vector<KeySym> keysyms = keysymsOf(display, borrowed.keycode);
    if (keysyms.empty() || keysyms.front() == NoSymbol) return;
    KeySym lower = NoSymbol, upper = NoSymbol;
    XConvertCase(borrowed.keysym, &lower, &upper);
    if (keysyms.front() != lower) return;
    KeySym nothing[] = {NoSymbol};
    X11ErrorTrap trap(display);
    XChangeKeyboardMapping(display, int(borrowed.keycode), 1, nothing, 1);
    trap.sync();
}

bool XTestKeyboard::postChord(const std::vector<quint32> &keysyms) {
    if (!m_available) return false;
    Display *display = m_connection.display();
    std::vector<unsigned int> keycodes;
    for (const quint32 keysym : keysyms) {
        unsigned int keycode = keycodeFor(keysym);
        if (keycode == 0) keycode = borrowKeycodeFor(keysym);
        if (keycode == 0) return false;
        keycodes.push_back(keycode);
    }
    X11ErrorTrap trap(display);
    for (const unsigned int keycode : keycodes) XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    for (auto it = keycodes.rbegin(); it != keycodes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
    return trap.sync() == Success;
}

}  // namespace quillory::host
