// The manager's rules that leave no trace on a real desktop: what it asks the
// keyboard for, and what it refuses before asking.
#include "keys/GlobalHotKeyManager.h"
#include "platform/x11/X11GlobalKeyboard.h"
#include "keys/ShortcutKeys.h"
#include "support/CaseName.h"
#include "support/fakes/FakeGlobalKeyboard.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

using Registration = FakeGlobalKeyboard::Registration;

// The fields of a binding are key code, modifier bits and label. This default leaves no trace in
// keyboard.held, as the first test shows.
const ShortcutBinding leftCommand = ShortcutBinding::defaultDictation();
// Registered as key 7 with modifiers 3, the entry that many checks below expect to find in force.
const ShortcutBinding commandShiftX = ShortcutBinding::defaultNote();
const ShortcutBinding f5{96, 0, u"F5"_s};
const ShortcutBinding shiftA{0, ShortcutBinding::shift, u"A"_s};
const ShortcutBinding rightOption{61, 0, u"Right ⌥"_s};

// Runs the manager on a fake keyboard that logs the requests it gets, holds the registrations in
// force and refuses the combinations listed in taken.
class GlobalHotKeyManagerRules : public ::testing::Test {
protected:
    void SetUp() override {
        manager.registerListener([this](HotKeyAction action) { reports.push_back(action); });
    }

    // Declared before the manager, which is built on it. Members are destroyed in reverse order,
    // so the keyboard and the reports outlive the manager and its listener.
    FakeGlobalKeyboard keyboard;
    std::vector<HotKeyAction> reports;
    GlobalHotKeyManager manager{keyboard};
};

TEST_F(GlobalHotKeyManagerRules, StartsWithTheDefaultsAndRegistersOnlyTheKeyShortcut) {
    // A registration reads as action, key code, modifiers. The dictation default is missing
    // because it is not registered as a hot key.
    EXPECT_EQ(keyboard.held, (std::vector<Registration>{{HotKeyAction::note, 7, 3}}));
    keyboard.press(HotKeyAction::note);
    EXPECT_EQ(reports, (std::vector<HotKeyAction>{{HotKeyAction::note, true}}));
}

TEST_F(GlobalHotKeyManagerRules, PairsThatCannotBeShortcutsChangeNothing) {
    // Creating the manager has already registered the note shortcut; clearing the log makes an
    // empty one mean that nothing was asked since.
    keyboard.grabLog.clear();
    // Three ways to be refused: the same shortcut for both actions, Shift with a letter, and a
    // modifier key that carries a further modifier.
    EXPECT_FALSE(manager.updateMainShortcuts(f5, f5));
    EXPECT_FALSE(manager.updateMainShortcuts(shiftA, f5));
    EXPECT_FALSE(manager.updateMainShortcuts(f5, ShortcutBinding{61, ShortcutBinding::shift, u"Right ⌥"_s}));
    EXPECT_TRUE(keyboard.grabLog.empty());
    EXPECT_TRUE(ShortcutKeys::identical(manager.dictationShortcut(), leftCommand));
    EXPECT_EQ(keyboard.held, (std::vector<Registration>{{HotKeyAction::note, 7, 3}}));
}

TEST_F(GlobalHotKeyManagerRules, ThePairInForceIsNotRegisteredAgain) {
    ASSERT_TRUE(manager.updateMainShortcuts(f5, commandShiftX));
    // The first update had to register F5. Only requests made by the repeated call may count.
    keyboard.grabLog.clear();
    EXPECT_TRUE(manager.updateMainShortcuts(f5, commandShiftX));
    EXPECT_TRUE(keyboard.grabLog.empty());
}

TEST_F(GlobalHotKeyManagerRules, AFailedPairPutsThePreviousOneBack) {
    keyboard.taken.insert({40, 5});
    // F5 is free, so it is the note's half that fails. The pair is taken whole or not at all: F5
    // must be gone again and the note back on its old keys.
    EXPECT_FALSE(manager.updateMainShortcuts(f5, ShortcutBinding{40, 5, u"K"_s}));
    EXPECT_EQ(keyboard.held, (std::vector<Registration>{{HotKeyAction::note, 7, 3}}));
    EXPECT_TRUE(ShortcutKeys::identical(manager.noteShortcut(), commandShiftX));
}

struct ValidationCase {
    std::string name;
    ShortcutBinding candidate;
    // The action the candidate is meant for; the candidate is compared with the shortcut of the
    // other one.
    quint32 replacing;
    QString message;  // empty: accepted
    // Whether the answer takes a trial registration, or is already settled by the manager's own
    // rules.
    bool probes;
};

class Validation : public GlobalHotKeyManagerRules, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(Validation, AcceptsOrSaysWhy) {
    keyboard.taken.insert({40, 5});
    keyboard.grabLog.clear();
    const ValidationCase &row = GetParam();
    EXPECT_EQ(manager.validate(row.candidate, row.replacing).message(), row.message);
    // Trial registrations appear in the log under identifier 99. The last check of this test shows
    // that they are gone again when validate returns.
    const bool probed = std::any_of(keyboard.grabLog.begin(), keyboard.grabLog.end(),
                                    [](const Registration &registration) { return registration.identifier == 99; });
    EXPECT_EQ(probed, row.probes);
    // Whatever happened, the note's registration is in force afterwards, and nothing else.
    EXPECT_EQ(keyboard.held, (std::vector<Registration>{{HotKeyAction::note, 7, 3}}));
}

// The first two rows are turned down by rule and a lone modifier key is accepted by rule, all
// without a probe. Only the last two reach the keyboard: F5 is granted, while key 40 with
// modifiers 5 is in taken and gives the message about other applications.
INSTANTIATE_TEST_SUITE_P(
    Candidates, Validation,
    ::testing::Values(
        ValidationCase{"ShiftLetterIsUnsafe", shiftA, HotKeyAction::dictation,
                       u"Use one modifier key, a modified key, or an unmodified function key."_s, false},
        ValidationCase{"TheOtherKindsShortcut", commandShiftX, HotKeyAction::dictation,
                       u"That shortcut is already assigned to the other capture action."_s, false},
        ValidationCase{"ModifierKeyNeedsNoProbe", rightOption, HotKeyAction::note, QString(), false},
        ValidationCase{"FreeCombination", f5, HotKeyAction::note, QString(), true},
        ValidationCase{"CombinationHeldElsewhere", ShortcutBinding{40, 5, u"K"_s}, HotKeyAction::note,
                       u"The desktop or another application is already using that shortcut. Try a different combination."_s, true}),
    test::CaseName());

TEST_F(GlobalHotKeyManagerRules, TemporaryKeysAreRegisteredOnceAndTakenAway) {
    manager.setRecordingCancellationEnabled(true);
    // Enabling twice must not add a second registration, as the single entry for key 53 while
    // recording shows.
    manager.setRecordingCancellationEnabled(true);
    manager.setVersionSelectionEnabled(true);
    // Key 53 is held twice under different identifiers, one for recording and one for choosing, so
    // either can be switched off without the other.
    EXPECT_EQ(keyboard.held, (std::vector<Registration>{{HotKeyAction::note, 7, 3},
                                                         {HotKeyAction::escapeWhileRecording, 53, 0},
                                                         {HotKeyAction::chooseOriginal, 18, 0},
                                                         {HotKeyAction::chooseCleaned, 19, 0},
                                                         {HotKeyAction::escapeWhileChoosing, 53, 0}}));
    manager.setRecordingCancellationEnabled(false);
    manager.setVersionSelectionEnabled(false);
    EXPECT_EQ(keyboard.held, (std::vector<Registration>{{HotKeyAction::note, 7, 3}}));
}

TEST(GlobalHotKeyManagerWithoutDisplay, ReportsUnavailableAndKeepsWorkingAsARecord) {
    X11GlobalKeyboard keyboard(u":4711"_s);
    std::vector<HotKeyAction> reports;
    GlobalHotKeyManager manager(keyboard);
    manager.registerListener([&reports](HotKeyAction action) { reports.push_back(action); });
    EXPECT_FALSE(manager.isAvailable());
    // The new note shortcut needs a registration, which cannot succeed without a server, so the
    // update is refused.
    EXPECT_FALSE(manager.updateMainShortcuts(leftCommand, ShortcutBinding{40, 5, u"K"_s}));
    // F5 passes the manager's own rules and fails at the probe, so a missing display gives the
    // same message as a combination in use.
    EXPECT_EQ(manager.validate(f5, HotKeyAction::note).message(),
              u"The desktop or another application is already using that shortcut. Try a different combination."_s);
    EXPECT_TRUE(reports.empty());
}

}  // namespace
