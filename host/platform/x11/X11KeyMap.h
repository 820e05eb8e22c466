#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace quillory::host {

// Shortcuts keep macOS key identity (virtual key codes and the modifier bits
// 1 ⌘, 2 ⇧, 4 ⌥, 8 ⌃). On X11: ⌘ is Control, ⌃ is Super, ⌥ is Alt, ⇧ is Shift,
// and every other key is mapped by its position on a US keyboard.
namespace X11KeyMap {

struct Key {
    quint32 macKeyCode;
    quint32 keysym;      // the key's symbol on a US layout
    quint32 evdevCode;   // the key's position; the X11 keycode is this + 8
};

// Every mapped key: letters, digits, punctuation, the named keys, F1-F20,
// arrows, Escape and the eight modifier keys.
const std::vector<Key> &keys();

std::optional<quint32> keysymFor(quint32 macKeyCode);
// Upper-case letter keysyms map like their lower-case forms.
std::optional<quint32> macKeyCodeForKeysym(quint32 keysym);
std::optional<quint32> x11KeycodeFor(quint32 macKeyCode);
std::optional<quint32> macKeyCodeForX11Keycode(quint32 x11Keycode);

// Modifier bits to the X11 state mask (ControlMask, ShiftMask, Mod1Mask, Mod4Mask) and back.
unsigned int x11ModifierMask(quint32 modifiers);
quint32 modifiersForX11Mask(unsigned int state);
// An X11 state mask as a key event's modifier-flag word.
quint64 eventFlagsForX11Mask(unsigned int state);

}  // namespace X11KeyMap

}  // namespace quillory::host
