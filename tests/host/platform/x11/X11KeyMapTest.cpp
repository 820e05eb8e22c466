/*
 * Checks the table that ties Mac key codes to X11 keysyms and keycodes, and the translation of
 * modifier bits between the two systems. Lookups are run in both directions over the whole table,
 * then a few fixed pairs pin down actual values, since a table can be consistent and still be
 * wrong.
 */
#include "platform/x11/X11KeyMap.h"
#include "keys/ShortcutKeys.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <set>

using namespace quillory;
using namespace quillory::host;

namespace {

TEST(X11KeyMap, EveryKeyRoundTrips) {
    std::set<quint32> macCodes, keysyms, keycodes;
    for (const X11KeyMap::Key &key : X11KeyMap::keys()) {
        EXPECT_EQ(X11KeyMap::macKeyCodeForKeysym(*X11KeyMap::keysymFor(key.macKeyCode)), key.macKeyCode);
        EXPECT_EQ(X11KeyMap::macKeyCodeForX11Keycode(*X11KeyMap::x11KeycodeFor(key.macKeyCode)), key.macKeyCode);
        // A repeated value in any of the three columns would make a reverse lookup ambiguous;
        // insert() reports one by returning false in second.
        EXPECT_TRUE(macCodes.insert(key.macKeyCode).second) << "duplicate mac key " << key.macKeyCode;
        EXPECT_TRUE(keysyms.insert(key.keysym).second) << "duplicate keysym " << key.keysym;
        EXPECT_TRUE(keycodes.insert(key.evdevCode).second) << "duplicate position " << key.evdevCode;
    }
    // The groups add up to 89, so adding or removing a key means changing this sum as well.
    EXPECT_EQ(X11KeyMap::keys().size(), 26u + 10u + 11u + 10u + 4u + 20u + 8u);
}

TEST(X11KeyMap, CoversEveryKeyAShortcutCanName) {
    // A key that can be named in a shortcut but has no keysym could not be matched on X11, so both
    // label tables are walked in full.
    for (const auto &[code, label] : ShortcutKeys::namedKeyLabels()) {
        EXPECT_TRUE(X11KeyMap::keysymFor(code).has_value()) << label.toStdString();
    }
    for (const auto &[code, label] : ShortcutKeys::modifierKeyLabels()) {
        EXPECT_TRUE(X11KeyMap::keysymFor(code).has_value()) << label.toStdString();
    }
    for (quint32 code : {18u, 19u, 53u}) EXPECT_TRUE(X11KeyMap::keysymFor(code).has_value()) << code;
}

TEST(X11KeyMap, MapsByPositionAndMeaning) {
    EXPECT_EQ(X11KeyMap::keysymFor(quint32(ShortcutBinding::defaultDictation().keyCode)), quint32(XK_Control_L));
    EXPECT_EQ(X11KeyMap::keysymFor(62), quint32(XK_Super_R));
    EXPECT_EQ(X11KeyMap::x11KeycodeFor(7), 53u);  // X: evdev 45 + 8
    EXPECT_EQ(X11KeyMap::macKeyCodeForKeysym(XK_X), 7u);
    EXPECT_EQ(X11KeyMap::keysymFor(51), quint32(XK_BackSpace));   // "Delete"
    EXPECT_EQ(X11KeyMap::keysymFor(117), quint32(XK_Delete));     // "Forward Delete"
    EXPECT_FALSE(X11KeyMap::keysymFor(0x3F).has_value());         // Function: nothing on X11
    EXPECT_FALSE(X11KeyMap::macKeyCodeForKeysym(XK_Caps_Lock).has_value());
}

TEST(X11KeyMap, ModifierBitsRoundTrip) {
    // Counts through all 16 combinations of four modifier bits, which also shows that no two of
    // them share an X11 bit.
    for (quint32 modifiers = 0; modifiers < 16; ++modifiers) {
        EXPECT_EQ(X11KeyMap::modifiersForX11Mask(X11KeyMap::x11ModifierMask(modifiers)), modifiers);
    }
    // The default note shortcut ⇧⌘X is Ctrl+Shift+X.
    EXPECT_EQ(X11KeyMap::x11ModifierMask(quint32(ShortcutBinding::defaultNote().modifiers)), unsigned(ControlMask | ShiftMask));
    // Only Mod4 survives, as control. The Mod2 and Lock bits are dropped, so lock keys left on do
    // not change which shortcut is recognized.
    EXPECT_EQ(X11KeyMap::modifiersForX11Mask(Mod4Mask | Mod2Mask | LockMask), quint32(ShortcutBinding::control));
    // Goes the whole way from an X11 mask through event flags to a binding: Control arrives as
    // command, Mod1 as option, and Lock leaves no trace.
    const quint64 flags = X11KeyMap::eventFlagsForX11Mask(ControlMask | Mod1Mask | LockMask);
    EXPECT_EQ(ShortcutKeys::fromEvent({7, flags, QStringLiteral("x")})->modifiers,
              ShortcutBinding::command | ShortcutBinding::option);
}

}  // namespace
