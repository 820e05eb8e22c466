/*
 * Turns X key events into hotKey and keyEvent signals. The constructor selects raw key events and
 * hooks the connection's socket to the Qt event loop; from there readEvents drains the queue into
 * handleEvent. Raw events go through handleRawKey, which tracks the held keys, to emitKeyEvent.
 * Core key events come from grabs: they drive hotKey and, while a grab is active, stand in for the
 * raw ones. Held keys, pressed hot keys and the active grab key must stay in step, so each event
 * updates them before signals go out.
 */
#include "X11GlobalKeyboard.h"

#include "platform/x11/X11KeyMap.h"
#include "keys/ShortcutKeys.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace quillory::host {

// The handle a caller owns; destroying it ends the registration. Keyboard and handle may go in
// either order, since each clears its link to the other.
class X11GlobalKeyboard::Grab : public HotKeyGrab {
public:
    Grab(X11GlobalKeyboard *owner, quint32 grabIdentifier, Combination grabCombination)
        : keyboard(owner), identifier(grabIdentifier), combination(grabCombination) {}
    ~Grab() override {
        if (keyboard) keyboard->release(this);
    }

    X11GlobalKeyboard *keyboard;  // cleared when the keyboard goes first
    const quint32 identifier;
    const Combination combination;
};

namespace {

// The modifiers a hot key is defined by; lock states and others are not part of it.
constexpr unsigned int kShortcutModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

Window rootOf(Display *display) { return XDefaultRootWindow(display); }

}  // namespace

X11GlobalKeyboard::X11GlobalKeyboard(const QString &displayName, QObject *parent)
    : GlobalKeyboard(parent), m_connection(displayName) {
    Display *display = m_connection.display();
    // Each early return leaves m_available false, so grab() gives null and no notifier is set up.
    if (!display) return;
    int event = 0, error = 0;
    // The opcode is kept because handleEvent needs it to recognize XInput events among generic
    // ones.
    if (!XQueryExtension(display, "XInputExtension", &m_xinputOpcode, &event, &error)) return;
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success) return;
    int xkbOpcode = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &xkbOpcode, &event, &error, &xkbMajor, &xkbMinor)) return;

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, rootOf(display), &mask, 1);
    // A held hot key then repeats as presses alone, not as release-press pairs.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    refreshMapping();

    m_notifier = std::make_unique<QSocketNotifier>(XConnectionNumber(display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11GlobalKeyboard::readEvents);
    // Replies to our own requests can bring events into Xlib's queue without the
    // socket becoming readable again.
    if (auto *dispatcher = QAbstractEventDispatcher::instance()) {
        m_drainBeforeSleep = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // QueuedAlready only looks at Xlib's own queue and does not touch the socket, so this
            // check is cheap before every sleep.
            if (XEventsQueued(m_connection.display(), QueuedAlready) > 0) readEvents();
        });
    }
    // Nothing has read from the connection since the last requests, so they might otherwise wait
    // in the output buffer.
    XFlush(display);
    m_available = true;
}

X11GlobalKeyboard::~X11GlobalKeyboard() {
    for (Grab *grab : m_grabs) grab->keyboard = nullptr;
    // Closing the connection releases every grab it holds.
}

// Gives null when the keyboard is unavailable, the key has no X keycode or the server refuses the
// combination. m_grabs holds a plain pointer, which the handle's destructor removes through
// release().
std::unique_ptr<HotKeyGrab> X11GlobalKeyboard::grab(quint32 identifier, quint32 keyCode, quint32 modifiers) {
    if (!m_available) return nullptr;
    const auto keycode = X11KeyMap::x11KeycodeFor(keyCode);
    if (!keycode) return nullptr;
    const Combination combination{*keycode, X11KeyMap::x11ModifierMask(modifiers)};
    // Registrations with the same combination share one server grab: only the first asks for it,
    // and release() gives it back with the last.
    const bool alreadyHeld = std::any_of(m_grabs.begin(), m_grabs.end(),
                                         [&](const Grab *grab) { return grab->combination == combination; });
    if (!alreadyHeld && !grabCombination(combination)) return nullptr;
    auto grab = std::make_unique<Grab>(this, identifier, combination);
    m_grabs.push_back(grab.get());
    return grab;
}

std::vector<unsigned int> X11GlobalKeyboard::lockMaskCombinations() const {
    // With Num Lock on Mod2 the masks are 0, 2, 16 and 18. Without a Num Lock modifier its mask is
    // 0 and the first two repeat, which is harmless for a client's own grabs.
    return {0, LockMask, m_numLockMask, LockMask | m_numLockMask};
}

bool X11GlobalKeyboard::grabCombination(Combination combination) {
    Display *display = m_connection.display();
    X11ErrorTrap trap(display);
    for (const unsigned int locks : lockMaskCombinations()) {
        XGrabKey(display, int(combination.keycode), combination.mask | locks, rootOf(display), False, GrabModeAsync,
                 GrabModeAsync);
    }
    // XGrabKey has no reply, so a refusal shows only as an error once the server has caught up.
    if (trap.sync() == Success) return true;
    // Some of the lock states may have been granted; give them back.
    ungrabCombination(combination);
    return false;
}

void X11GlobalKeyboard::ungrabCombination(Combination combination) {
    Display *display = m_connection.display();
    X11ErrorTrap trap(display);
    for (const unsigned int locks : lockMaskCombinations()) {
        XUngrabKey(display, int(combination.keycode), combination.mask | locks, rootOf(display));
    }
    trap.sync();
}

void X11GlobalKeyboard::release(Grab *grab) {
    // The list must lose this handle before the search below, or it would find itself and the
    // server grab would never be released.
    std::erase(m_grabs, grab);
    // A registration that is gone reports no release.
    for (auto &[keycode, identifiers] : m_pressedHotKeys) std::erase(identifiers, grab->identifier);
    const bool stillHeld = std::any_of(m_grabs.begin(), m_grabs.end(),
                                       [&](const Grab *other) { return other->combination == grab->combination; });
    if (!stillHeld) ungrabCombination(grab->combination);
}

void X11GlobalKeyboard::readEvents() {
    Display *display = m_connection.display();
    // XPending also flushes output and reads the socket, so the loop runs until nothing more has
    // arrived.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handleEvent(&event);
    }
}

void X11GlobalKeyboard::handleEvent(void *anyEvent) {
    auto *event = static_cast<XEvent *>(anyEvent);
    switch (event->type) {
    case KeyPress: {
        const unsigned int keycode = event->xkey.keycode;
        // The press that starts a grab also came as a raw event; while the grab
        // lasts, the keyboard's events come to us this way only.
        if (m_activeGrabKeycode) {
            handleRawKey(keycode, true);
        } else {
            // Not passed to handleRawKey: its raw event already put the key among the held ones,
            // and a second press would be reported as a repeat.
            m_activeGrabKeycode = keycode;
        }
        std::vector<quint32> &pressed = m_pressedHotKeys[keycode];
        if (!pressed.empty()) return;  // a held hot key repeating
        // The event's state includes locks. Control with Caps Lock and Num Lock on Mod2 is 4 + 2 +
        // 16 = 22; clearing the locks leaves 4, which equals the mask registered for Control.
        const Combination combination{keycode, event->xkey.state & ~(LockMask | m_numLockMask) & kShortcutModifiers};
        for (const Grab *grab : m_grabs) {
            if (grab->combination == combination) pressed.push_back(grab->identifier);
        }
        // A copy, because a slot may destroy its handle, and release() then edits the stored
        // vector during the loop.
        const std::vector<quint32> identifiers = pressed;
        for (const quint32 identifier : identifiers) Q_EMIT hotKey(identifier, true);
        return;
    }
    case KeyRelease: {
        if (m_activeGrabKeycode) {
            handleRawKey(event->xkey.keycode, false);
            // Only the key that started the grab ends it; releasing other keys, such as the hot
            // key's modifiers, leaves the mode on.
            if (event->xkey.keycode == *m_activeGrabKeycode) m_activeGrabKeycode.reset();
        }
        const auto it = m_pressedHotKeys.find(event->xkey.keycode);
        if (it == m_pressedHotKeys.end()) return;
        // Moved out and erased before the signals, so slots see the key as no longer pressed.
        const std::vector<quint32> identifiers = std::move(it->second);
        m_pressedHotKeys.erase(it);
        for (const quint32 identifier : identifiers) Q_EMIT hotKey(identifier, false);
        return;
    }
    case MappingNotify:
        // Xlib's cached mapping has to be renewed first, since refreshMapping looks up the Num
        // Lock keycode in it.
        XRefreshKeyboardMapping(&event->xmapping);
        refreshMapping();
        return;
    case GenericEvent: {
        XGenericEventCookie *cookie = &event->xcookie;
        // Generic events are shared by extensions, hence the opcode check. The payload has to be
        // fetched separately and freed again.
        if (cookie->extension != m_xinputOpcode || !XGetEventData(m_connection.display(), cookie)) return;
        if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
            const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
            const unsigned int keycode = static_cast<unsigned int>(raw->detail);
            const bool isPress = cookie->evtype == XI_RawKeyPress;
            // Keycode and kind were copied out above because the payload is invalid from here on.
            XFreeEventData(m_connection.display(), cookie);
            handleRawKey(keycode, isPress);
            return;
        }
        XFreeEventData(m_connection.display(), cookie);
        return;
    }
    default:
        return;
    }
}

// Updates the held set before emitting, so a modifier's own press carries its flag and its release
// does not. Releases of ordinary keys only update the set.
void X11GlobalKeyboard::handleRawKey(unsigned int keycode, bool isPress) {
    const auto macKeyCode = X11KeyMap::macKeyCodeForX11Keycode(keycode);
    const bool isModifierKey = macKeyCode && ShortcutKeys::modifierKeyLabels().contains(*macKeyCode);
    const bool isRepeat = isPress && m_heldKeycodes.contains(keycode);
    if (isPress) {
        m_heldKeycodes.insert(keycode);
    } else {
        m_heldKeycodes.erase(keycode);
    }
    if (isRepeat && isModifierKey) return;  // held modifiers change nothing
    if (isPress || isModifierKey) emitKeyEvent(keycode, isRepeat);
}

void X11GlobalKeyboard::emitKeyEvent(unsigned int keycode, bool isRepeat) {
    const auto macKeyCode = X11KeyMap::macKeyCodeForX11Keycode(keycode);
    const bool isModifierKey = macKeyCode && ShortcutKeys::modifierKeyLabels().contains(*macKeyCode);
    quint64 heldFlags = 0;
    const auto &flags = ShortcutKeys::modifierKeyFlags();
    // Flags are rebuilt from the keys held now instead of the server's state. With both Shift keys
    // down, releasing one therefore keeps the other's flag.
    for (const unsigned int held : m_heldKeycodes) {
        const auto heldKey = X11KeyMap::macKeyCodeForX11Keycode(held);
        if (const auto flag = heldKey ? flags.find(*heldKey) : flags.end(); flag != flags.end()) heldFlags |= flag->second;
    }
    KeyboardEvent event;
    event.kind = isModifierKey ? KeyboardEvent::Kind::modifierChanged : KeyboardEvent::Kind::keyDown;
    // A key with no mapped code is still reported, with the placeholder code and its characters.
    event.key.keyCode = macKeyCode ? quint16(*macKeyCode) : KeyboardEvent::unmappedKeyCode;
    event.key.modifierFlags = heldFlags;
    if (!isModifierKey) {
        const QString characters = charactersOf(keycode);
        if (!characters.isNull()) event.key.charactersIgnoringModifiers = characters;
    }
    event.isRepeat = isRepeat;
    Q_EMIT keyEvent(event);
}

void X11GlobalKeyboard::refreshMapping() {
    Display *display = m_connection.display();
    // Grabs were made for the old Num Lock modifier; make them again for the new one.
    std::vector<Combination> held;
    for (const Grab *grab : m_grabs) {
        if (std::find(held.begin(), held.end(), grab->combination) == held.end()) held.push_back(grab->combination);
    }
    // Has to come before m_numLockMask changes: ungrabbing uses the current mask, and with the new
    // one the old lock variants would stay grabbed.
    for (const Combination &combination : held) ungrabCombination(combination);

    m_numLockMask = 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (XModifierKeymap *modifiers = XGetModifierMapping(display)) {
        for (int index = 0; numLock != 0 && index < 8; ++index) {
            for (int slot = 0; slot < modifiers->max_keypermod; ++slot) {
                // The map has 8 rows of max_keypermod keycodes, in the order Shift, Lock, Control,
                // Mod1 to Mod5. Num Lock in row 4 gives 1 << 4 = 16, which is Mod2Mask. Unused
                // slots hold 0, so the loop is skipped when the keycode is 0.
                if (modifiers->modifiermap[index * modifiers->max_keypermod + slot] == numLock) {
                    m_numLockMask = 1u << index;
                }
            }
        }
        XFreeModifiermap(modifiers);
    }
    for (const Combination &combination : held) grabCombination(combination);
}

QString X11GlobalKeyboard::charactersOf(unsigned int keycode) const {
    Display *display = m_connection.display();
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    // Level 0 is the key without Shift, in the layout group active now.
    KeySym keysym = XkbKeycodeToKeysym(display, KeyCode(keycode), state.group, 0);
    // A key may have no symbol in the active group, so the first group is tried before giving up.
    if (keysym == NoSymbol) keysym = XkbKeycodeToKeysym(display, KeyCode(keycode), 0, 0);
    if (keysym == NoSymbol) return QString();
    char utf8[16] = {};
    const int length = xkb_keysym_to_utf8(xkb_keysym_t(keysym), utf8, sizeof utf8);
    // The length includes the terminating zero, so "a" gives 2. Keysyms without text give 0 and a
    // null string, which emitKeyEvent takes as no characters.
    return length > 0 ? QString::fromUtf8(utf8) : QString();
}

}  // namespace quillory::host
