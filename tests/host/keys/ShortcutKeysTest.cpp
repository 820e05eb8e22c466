/*
 * Checks the parts of shortcut handling that need neither a display nor a keyboard: the map form
 * of a binding, its names and masks, which bindings are safe to register globally, how a key event
 * becomes a binding, and the set of held modifiers. Each test passes values in and compares what
 * comes out, so no state is shared between them.
 */
#include "keys/ModifierKeyState.h"
#include "keys/ShortcutKeys.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

// Bindings compare by key and modifiers; the host also cares about the label.
::testing::AssertionResult isIdentical(const std::optional<ShortcutBinding> &actual, const ShortcutBinding &expected) {
    // A missing binding counts as a failure and prints as "nothing", so callers can pass the
    // optional result of a conversion straight in.
    if (actual && ShortcutKeys::identical(*actual, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (actual ? actual->displayName().toStdString() : std::string("nothing"))
                                         << " is not " << expected.displayName().toStdString();
}

TEST(HostShortcutBinding, ReadsAndWritesTheMapForm) {
    EXPECT_TRUE(isIdentical(ShortcutKeys::fromMap({{u"keyCode"_s, 55}, {u"modifiers"_s, 0}, {u"keyLabel"_s, u"Left ⌘"_s}}),
                            ShortcutBinding::defaultDictation()));
    // A whole number that arrives as a double is accepted as a key code.
    EXPECT_TRUE(isIdentical(ShortcutKeys::fromMap({{u"keyCode"_s, 7.0}, {u"modifiers"_s, 3}, {u"keyLabel"_s, u"X"_s}}),
                            ShortcutBinding::defaultNote()));
    // In order: an empty label, no modifiers entry, a key code given as text, and a boolean where
    // a number belongs. None of them is converted or given a default.
    const ValueMap invalid[] = {
        {{u"keyCode"_s, 7}, {u"modifiers"_s, 3}, {u"keyLabel"_s, u""_s}},
        {{u"keyCode"_s, 7}, {u"keyLabel"_s, u"X"_s}},
        {{u"keyCode"_s, u"7"_s}, {u"modifiers"_s, 3}, {u"keyLabel"_s, u"X"_s}},
        {{u"keyCode"_s, 7}, {u"modifiers"_s, true}, {u"keyLabel"_s, u"X"_s}},
    };
    for (const ValueMap &map : invalid) EXPECT_FALSE(ShortcutKeys::fromMap(map).has_value());

    const ShortcutBinding binding{123, 9, u"←"_s};
    EXPECT_EQ(binding.toMap(), (ValueMap{{u"keyCode"_s, 123}, {u"modifiers"_s, 9}, {u"keyLabel"_s, u"←"_s}}));
    // What toMap writes, fromMap must read back unchanged, label included.
    EXPECT_TRUE(isIdentical(ShortcutKeys::fromMap(binding.toMap()), binding));
    EXPECT_FALSE(ShortcutKeys::identical(binding, ShortcutBinding{123, 9, u"Left"_s}));  // the label counts on this side
}

struct Safety {
    const char *name;
    ShortcutBinding binding;
    bool safe;
};

class HostShortcutSafety : public ::testing::TestWithParam<Safety> {};

TEST_P(HostShortcutSafety, AllowsOnlyCombinationsThatCannotBeTypedByAccident) {
    EXPECT_EQ(ShortcutKeys::isSafeGlobalShortcut(GetParam().binding), GetParam().safe);
}

// The modifier bits are Command 1, Shift 2, Option 4 and Control 8. A letter needs one of the
// others besides Shift, since Shift+A is ordinary typing: {0, 2} fails and {0, 8} passes. Function
// keys pass bare or with Shift, but an arrow with Shift does not. A modifier key passes only on
// its own, so 61 is safe with 0 and unsafe with 2.
INSTANTIATE_TEST_SUITE_P(
    Table, HostShortcutSafety,
    ::testing::Values(Safety{"shiftA", {0, 2, u"A"_s}, false}, Safety{"controlA", {0, 8, u"A"_s}, true},
                      Safety{"commandA", {0, 1, u"A"_s}, true}, Safety{"optionA", {0, 4, u"A"_s}, true},
                      Safety{"plainA", {0, 0, u"A"_s}, false}, Safety{"f5", {96, 0, u"F5"_s}, true},
                      Safety{"shiftF5", {96, 2, u"F5"_s}, true}, Safety{"f20", {90, 0, u"F20"_s}, true},
                      Safety{"escape", {53, 0, u"ESCAPE"_s}, false}, Safety{"space", {49, 0, u"Space"_s}, false},
                      Safety{"shiftArrow", {123, 2, u"←"_s}, false},
                      Safety{"rightOptionAlone", {61, 0, u"Right ⌥"_s}, true},
                      Safety{"rightOptionWithShift", {61, 2, u"Right ⌥"_s}, false},
                      Safety{"defaultDictation", ShortcutBinding::defaultDictation(), true},
                      Safety{"defaultNote", ShortcutBinding::defaultNote(), true}),
    quillory::test::CaseName());

TEST(HostShortcutBinding, NamesAndMasks) {
    // All four bits together make 15. On this desktop Command is shown as Ctrl and Control as
    // Super, so the default note, with Command and Shift, reads Ctrl+Shift+X.
    EXPECT_EQ((ShortcutBinding{40, 15, u"K"_s}).displayName(), u"Super+Ctrl+Alt+Shift+K"_s);
    EXPECT_EQ(ShortcutBinding::defaultNote().displayName(), u"Ctrl+Shift+X"_s);
    EXPECT_EQ(ShortcutBinding::defaultDictation().displayName(), u"Left Ctrl"_s);
    // The mask uses other bits than the binding does: 3 becomes 0x0300, and the Option and Control
    // bits of 15 add 0x1800 to that, which gives 0x1B00.
    EXPECT_EQ(ShortcutKeys::hotKeyModifierMask(ShortcutBinding{7, 3, u"X"_s}), 0x0300u);
    EXPECT_EQ(ShortcutKeys::hotKeyModifierMask(ShortcutBinding{7, 15, u"X"_s}), 0x1B00u);
    EXPECT_TRUE(ShortcutKeys::isModifierOnly(ShortcutBinding::defaultDictation()));
    // The same key code as the default dictation, but any extra modifier makes it a combination.
    EXPECT_FALSE(ShortcutKeys::isModifierOnly(ShortcutBinding{55, 2, u"Left ⌘"_s}));
    EXPECT_EQ(ShortcutKeys::modifierKeyLabels().size(), 8u);
    EXPECT_EQ(ShortcutKeys::namedKeyLabels().size(), 33u);
    EXPECT_EQ(ShortcutKeys::namedKeyLabels().at(64), u"F17"_s);
}

TEST(HostShortcutBinding, BuildsBindingsFromKeyEvents) {
    // The keypad and function flags are dropped, so only Command is left as 1. The event has no
    // text, so the label comes from the key code.
    const auto arrow = ShortcutKeys::fromEvent({123, commandFlag | numericPadFlag | functionFlag, std::nullopt});
    EXPECT_TRUE(isIdentical(arrow, ShortcutBinding{123, 1, u"←"_s}));

    // Caps Lock is dropped as well: Control (8) plus Option (4) make 12. The typed letter becomes
    // a capital in the label.
    const auto letter = ShortcutKeys::fromEvent({7, controlFlag | optionFlag | capsLockFlag, u"x"_s});
    EXPECT_TRUE(isIdentical(letter, ShortcutBinding{7, 12, u"X"_s}));

    // The code of a letter key has no fixed label, so without text there is nothing to call it and
    // no binding is made.
    EXPECT_FALSE(ShortcutKeys::fromEvent({7, commandFlag, std::nullopt}).has_value());
    EXPECT_FALSE(ShortcutKeys::fromEvent({102, commandFlag, u" "_s}).has_value());  // blank label
    // A named key takes its label from the code. The event's own text would be blank here and
    // would be rejected as above.
    EXPECT_EQ(ShortcutKeys::label({49, 0, u" "_s}), u"Space"_s);
}

TEST(ModifierKeyState, TellsWhetherOtherModifiersAreHeld) {
    ModifierKeyState state;
    EXPECT_FALSE(state.containsOtherKey(55));
    state.pressedKeyCodes.insert(55);
    EXPECT_TRUE(state.contains(55));
    EXPECT_FALSE(state.containsOtherKey(55));
    // The key asked about need not be held itself: 55 is down, and for 56 that is another key.
    EXPECT_TRUE(state.containsOtherKey(56));
    state.pressedKeyCodes.insert(58);
    // Now 58 is held next to 55, so 55 is no longer alone.
    EXPECT_TRUE(state.containsOtherKey(55));
}

}  // namespace
