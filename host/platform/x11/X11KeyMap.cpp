/*
 * Translates one physical key between its macOS virtual key code, its US-layout keysym and its X11
 * keycode, and translates sets of modifiers between shortcut bits, X11 state masks and event
 * flags. The key lookups scan one shared table through `find`, take the first matching row and
 * give nothing for an unmapped key. The modifier functions don't read that table, so their pairing
 * of Command with Control and Control with Super must be kept in step with its modifier rows by
 * hand.
 */
#include "X11KeyMap.h"

#include "channel/ShortcutBinding.h"
#include "keys/KeyEvent.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <algorithm>

namespace quillory::host::X11KeyMap {

const std::vector<Key> &keys() {
    // Built on the first call and kept until the program exits, so pointers to its rows stay
    // valid. Lookups run on all three columns and stop at the first hit, so a value repeated
    // within a column would hide the later row.
    static const std::vector<Key> table{
        // Letters
        {0x00, XK_a, KEY_A}, {0x0B, XK_b, KEY_B}, {0x08, XK_c, KEY_C}, {0x02, XK_d, KEY_D},
        {0x0E, XK_e, KEY_E}, {0x03, XK_f, KEY_F}, {0x05, XK_g, KEY_G}, {0x04, XK_h, KEY_H},
        {0x22, XK_i, KEY_I}, {0x26, XK_j, KEY_J}, {0x28, XK_k, KEY_K}, {0x25, XK_l, KEY_L},
        {0x2E, XK_m, KEY_M}, {0x2D, XK_n, KEY_N}, {0x1F, XK_o, KEY_O}, {0x23, XK_p, KEY_P},
        {0x0C, XK_q, KEY_Q}, {0x0F, XK_r, KEY_R}, {0x01, XK_s, KEY_S}, {0x11, XK_t, KEY_T},
        {0x20, XK_u, KEY_U}, {0x09, XK_v, KEY_V}, {0x0D, XK_w, KEY_W}, {0x07, XK_x, KEY_X},
        {0x10, XK_y, KEY_Y}, {0x06, XK_z, KEY_Z},
        // Digits
        {0x1D, XK_0, KEY_0}, {0x12, XK_1, KEY_1}, {0x13, XK_2, KEY_2}, {0x14, XK_3, KEY_3},
        {0x15, XK_4, KEY_4}, {0x17, XK_5, KEY_5}, {0x16, XK_6, KEY_6}, {0x1A, XK_7, KEY_7},
        {0x1C, XK_8, KEY_8}, {0x19, XK_9, KEY_9},
        // Punctuation
        {0x1B, XK_minus, KEY_MINUS}, {0x18, XK_equal, KEY_EQUAL}, {0x21, XK_bracketleft, KEY_LEFTBRACE},
        {0x1E, XK_bracketright, KEY_RIGHTBRACE}, {0x2A, XK_backslash, KEY_BACKSLASH},
        {0x29, XK_semicolon, KEY_SEMICOLON}, {0x27, XK_apostrophe, KEY_APOSTROPHE}, {0x32, XK_grave, KEY_GRAVE},
        {0x2B, XK_comma, KEY_COMMA}, {0x2F, XK_period, KEY_DOT}, {0x2C, XK_slash, KEY_SLASH},
        // Named keys
        {0x31, XK_space, KEY_SPACE}, {0x24, XK_Return, KEY_ENTER}, {0x30, XK_Tab, KEY_TAB},
        {0x33, XK_BackSpace, KEY_BACKSPACE}, {0x75, XK_Delete, KEY_DELETE}, {0x35, XK_Escape, KEY_ESC},
        {0x73, XK_Home, KEY_HOME}, {0x77, XK_End, KEY_END}, {0x74, XK_Prior, KEY_PAGEUP},
        {0x79, XK_Next, KEY_PAGEDOWN},
        // Arrows
        {0x7B, XK_Left, KEY_LEFT}, {0x7C, XK_Right, KEY_RIGHT}, {0x7E, XK_Up, KEY_UP}, {0x7D, XK_Down, KEY_DOWN},
        // Function keys
        {0x7A, XK_F1, KEY_F1}, {0x78, XK_F2, KEY_F2}, {0x63, XK_F3, KEY_F3}, {0x76, XK_F4, KEY_F4},
        {0x60, XK_F5, KEY_F5}, {0x61, XK_F6, KEY_F6}, {0x62, XK_F7, KEY_F7}, {0x64, XK_F8, KEY_F8},
        {0x65, XK_F9, KEY_F9}, {0x6D, XK_F10, KEY_F10}, {0x67, XK_F11, KEY_F11}, {0x6F, XK_F12, KEY_F12},
        {0x69, XK_F13, KEY_F13}, {0x6B, XK_F14, KEY_F14}, {0x71, XK_F15, KEY_F15}, {0x6A, XK_F16, KEY_F16},
        {0x40, XK_F17, KEY_F17}, {0x4F, XK_F18, KEY_F18}, {0x50, XK_F19, KEY_F19}, {0x5A, XK_F20, KEY_F20},
        // Modifier keys: ⌘ is Control, ⌃ is Super
        {55, XK_Control_L, KEY_LEFTCTRL}, {54, XK_Control_R, KEY_RIGHTCTRL},
        {56, XK_Shift_L, KEY_LEFTSHIFT}, {60, XK_Shift_R, KEY_RIGHTSHIFT},
        {58, XK_Alt_L, KEY_LEFTALT}, {61, XK_Alt_R, KEY_RIGHTALT},
        {59, XK_Super_L, KEY_LEFTMETA}, {62, XK_Super_R, KEY_RIGHTMETA},
    };
    return table;
}

namespace {
// Linux X servers number keys from the evdev code plus this offset: KEY_A is 30, so the A key has
// X11 keycode 38.
constexpr quint32 kEvdevToX11 = 8;

// The pointer refers into the static table, so callers must not free it; null means no row
// matched.
template <typename Match>
const Key *find(Match match) {
    const auto &all = keys();
    const auto it = std::find_if(all.begin(), all.end(), match);
    return it == all.end() ? nullptr : &*it;
}
}  // namespace

std::optional<quint32> keysymFor(quint32 macKeyCode) {
    const Key *key = find([macKeyCode](const Key &k) { return k.macKeyCode == macKeyCode; });
    return key ? std::optional(key->keysym) : std::nullopt;
}

std::optional<quint32> macKeyCodeForKeysym(quint32 keysym) {
    // Moves XK_A..XK_Z onto the table's lower-case symbols: XK_V (0x56) becomes XK_v (0x76). Other
    // shifted symbols are not folded, so XK_exclam finds nothing although XK_1 does.
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    const Key *key = find([keysym](const Key &k) { return k.keysym == keysym; });
    return key ? std::optional(key->macKeyCode) : std::nullopt;
}

std::optional<quint32> x11KeycodeFor(quint32 macKeyCode) {
    const Key *key = find([macKeyCode](const Key &k) { return k.macKeyCode == macKeyCode; });
    return key ? std::optional(key->evdevCode + kEvdevToX11) : std::nullopt;
}

std::optional<quint32> macKeyCodeForX11Keycode(quint32 x11Keycode) {
    // The offset is added to the table's side because subtracting it from an unsigned keycode
    // below 8 would wrap around. Such a keycode just matches no row.
    const Key *key = find([x11Keycode](const Key &k) { return k.evdevCode + kEvdevToX11 == x11Keycode; });
    return key ? std::optional(key->macKeyCode) : std::nullopt;
}

// Command plus Shift (1 | 2 = 3) becomes ControlMask | ShiftMask (4 | 1 = 5). Bits outside the
// four modifiers are dropped.
unsigned int x11ModifierMask(quint32 modifiers) {
    unsigned int mask = 0;
    if (modifiers & ShortcutBinding::command) mask |= ControlMask;
    if (modifiers & ShortcutBinding::shift) mask |= ShiftMask;
    if (modifiers & ShortcutBinding::option) mask |= Mod1Mask;
    if (modifiers & ShortcutBinding::control) mask |= Mod4Mask;
    return mask;
}

// Lock, the other Mod bits and the pointer-button bits are ignored, so a shortcut compares the
// same with Caps Lock on: Control plus Lock (4 | 2) gives just the command bit.
quint32 modifiersForX11Mask(unsigned int state) {
    quint32 modifiers = 0;
    if (state & ControlMask) modifiers |= ShortcutBinding::command;
    if (state & ShiftMask) modifiers |= ShortcutBinding::shift;
    if (state & Mod1Mask) modifiers |= ShortcutBinding::option;
    if (state & Mod4Mask) modifiers |= ShortcutBinding::control;
    return modifiers;
}

// Unlike `modifiersForX11Mask`, this keeps Caps Lock, as a separate flag.
quint64 eventFlagsForX11Mask(unsigned int state) {
    quint64 flags = 0;
    if (state & ControlMask) flags |= commandFlag;
    if (state & ShiftMask) flags |= shiftFlag;
    if (state & Mod1Mask) flags |= optionFlag;
    if (state & Mod4Mask) flags |= controlFlag;
    if (state & LockMask) flags |= capsLockFlag;
    return flags;
}

}  // namespace quillory::host::X11KeyMap
