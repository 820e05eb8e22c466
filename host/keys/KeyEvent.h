#pragma once

#include <QString>

#include <optional>

namespace quillory::host {

// Bits of a key event's modifier-flag word.
enum ModifierFlag : quint64 {
    capsLockFlag = 1ull << 16,
    shiftFlag = 1ull << 17,
    controlFlag = 1ull << 18,
    optionFlag = 1ull << 19,
    commandFlag = 1ull << 20,
    numericPadFlag = 1ull << 21,
    functionFlag = 1ull << 23,
};

// A key-down event as the shortcut logic sees it, whatever the window system.
struct KeyEvent {
    quint16 keyCode = 0;  // macOS virtual key code (a key position)
    quint64 modifierFlags = 0;
    std::optional<QString> charactersIgnoringModifiers;
};

}  // namespace quillory::host
