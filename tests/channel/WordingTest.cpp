// What the user reads for a stored shortcut: Linux's key names, while the
// stored label and modifier bits stay as they are.
#include "channel/ShortcutBinding.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace Qt::StringLiterals;

// `caps` lists the key names in display order, and `shown` is the same names joined with "+".
struct KeyNameCase {
    const char *name;
    ShortcutBinding stored;
    QStringList caps;
    QString shown;
};

class KeyNames : public ::testing::TestWithParam<KeyNameCase> {};

// Checks that asking for display names leaves the binding's own label alone, and that the label
// also survives toMap() and fromMap(). A label such as "Right ⌥" must therefore reach the other
// side unchanged although the user reads "Right Alt".
TEST_P(KeyNames, AreLinuxsWhileTheStoredLabelStays) {
    const KeyNameCase &row = GetParam();
    const ShortcutBinding before = row.stored;
    EXPECT_EQ(row.stored.keyCaps(), row.caps);
    EXPECT_EQ(row.stored.displayName(), row.shown);
    EXPECT_EQ(row.stored.keyLabel, before.keyLabel);
    EXPECT_EQ(ShortcutBinding::fromMap(row.stored.toMap(), {}).keyLabel, before.keyLabel) << "the channel's form";
}

// Command reads as Ctrl, control as Super and option as Alt, always in the order Super, Ctrl, Alt,
// Shift. Modifiers 15 sets all four bits, so key 12 shows as Super+Ctrl+Alt+Shift+Q. A modifier
// key stored alone has modifiers 0 and yields a single cap. The label "Delete" on key 51 becomes
// Backspace, while "Forward Delete" on key 117 becomes Delete.
INSTANTIATE_TEST_SUITE_P(
    Bindings, KeyNames,
    ::testing::Values(
        KeyNameCase{"defaultDictationIsTheLeftControlKey", ShortcutBinding::defaultDictation(), {u"Left Ctrl"_s},
                    u"Left Ctrl"_s},
        KeyNameCase{"defaultNoteIsCtrlShiftX", ShortcutBinding::defaultNote(), {u"Ctrl"_s, u"Shift"_s, u"X"_s},
                    u"Ctrl+Shift+X"_s},
        KeyNameCase{"controlIsSuperAndComesFirst", {49, ShortcutBinding::control | ShortcutBinding::command, u"Space"_s},
                    {u"Super"_s, u"Ctrl"_s, u"Space"_s}, u"Super+Ctrl+Space"_s},
        KeyNameCase{"everyModifier", {12, 15, u"Q"_s}, {u"Super"_s, u"Ctrl"_s, u"Alt"_s, u"Shift"_s, u"Q"_s},
                    u"Super+Ctrl+Alt+Shift+Q"_s},
        KeyNameCase{"rightOptionAloneIsRightAlt", {61, 0, u"Right ⌥"_s}, {u"Right Alt"_s}, u"Right Alt"_s},
        KeyNameCase{"leftControlAloneIsLeftSuper", {59, 0, u"Left ⌃"_s}, {u"Left Super"_s}, u"Left Super"_s},
        KeyNameCase{"rightShiftAlone", {60, 0, u"Right ⇧"_s}, {u"Right Shift"_s}, u"Right Shift"_s},
        KeyNameCase{"theMacsDeleteIsBackspace", {51, ShortcutBinding::command, u"Delete"_s},
                    {u"Ctrl"_s, u"Backspace"_s}, u"Ctrl+Backspace"_s},
        KeyNameCase{"forwardDeleteIsDelete", {117, ShortcutBinding::option, u"Forward Delete"_s},
                    {u"Alt"_s, u"Delete"_s}, u"Alt+Delete"_s},
        KeyNameCase{"aKeyElsewhereKeepsItsLabel", {96, 0, u"F5"_s}, {u"F5"_s}, u"F5"_s}),
    test::CaseName());

}  // namespace
}  // namespace quillory
