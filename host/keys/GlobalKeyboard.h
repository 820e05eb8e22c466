#pragma once

#include "keys/KeyEvent.h"

#include <QObject>

#include <memory>

namespace quillory::host {

// A key event seen system-wide, whichever window has the focus.
struct KeyboardEvent {
    enum class Kind {
        keyDown,          // any key other than the eight modifier keys went down
        modifierChanged,  // one of the eight modifier keys went down or up
    };
    // The key code of a key that has no macOS counterpart (a keypad key, say).
    static constexpr quint16 unmappedKeyCode = 0xFFFF;

    Kind kind = Kind::keyDown;
    // The modifier flags are those of the modifier keys held after the event.
    KeyEvent key;
    bool isRepeat = false;  // a held key's automatic repeat
};

// A system-wide key combination held for this program; released when destroyed.
class HotKeyGrab {
public:
    virtual ~HotKeyGrab() = default;
};

// The keyboard as the whole desktop sees it: hot keys that work whichever
// application is in front, and every key press and modifier change. Keys keep
// macOS identity (virtual key codes, modifier bits 1 ⌘, 2 ⇧, 4 ⌥, 8 ⌃).
class GlobalKeyboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether hot keys and key events work at all (a display with the input
    // extensions they need).
    virtual bool isAvailable() const = 0;

    // Holds key + modifiers for this program and reports its presses and
    // releases as `hotKey(identifier, …)`. Null when another program holds the
    // combination or the keyboard is unavailable. The grab must not outlive
    // this keyboard.
    virtual std::unique_ptr<HotKeyGrab> grab(quint32 identifier, quint32 keyCode, quint32 modifiers) = 0;

Q_SIGNALS:
    void hotKey(quint32 identifier, bool isPressed);
    void keyEvent(const quillory::host::KeyboardEvent &event);
};

}  // namespace quillory::host
