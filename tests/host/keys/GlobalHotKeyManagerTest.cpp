/*
 * Runs the global hot key manager against a real X server. A test keyboard types on the test
 * desktop, the X11 keyboard sees the keys, and the manager turns them into actions that the
 * fixture's listener appends to a vector. A test types, waits until enough actions have arrived
 * and then checks the vector. Where nothing more may be reported, it first lets more time pass
 * than a modifier has to be held. Clients with a connection of their own play the programs that
 * compete for a combination.
 */
#include "keys/GlobalHotKeyManager.h"
#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11GlobalKeyboard.h"
#include "keys/ShortcutKeys.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/TestDesktop.h"
#include "support/TestKeyboard.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace quillory;
using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

// Key codes (their positions) as the shortcuts name them.
constexpr quint32 leftCommand = 55, rightCommand = 54, leftShift = 56, leftOption = 58, rightOption = 61;
constexpr quint32 keyC = 8, keyK = 40, keyX = 7, key1 = 18, key2 = 19, escape = 53;
constexpr quint32 f6 = 97, f7 = 98;

// The second value is true for a press and false for a release.
const HotKeyAction dictationPressed{HotKeyAction::dictation, true};
const HotKeyAction dictationReleased{HotKeyAction::dictation, false};
// Released because another key joined it: a chord, not a dictation.
const HotKeyAction dictationChord{HotKeyAction::dictation, false, true};
const HotKeyAction notePressed{HotKeyAction::note, true};
const HotKeyAction noteReleased{HotKeyAction::note, false};

// The manager answers to this note shortcut from the start, so tests can type it without calling
// updateMainShortcuts first.
const ShortcutBinding commandShiftX = ShortcutBinding::defaultNote();
// Neither default shortcut uses this combination, so another client can hold it without getting in
// the way of the manager's first registrations.
const ShortcutBinding commandOptionK{int(keyK), ShortcutBinding::command | ShortcutBinding::option, u"K"_s};

// Another X client holding a key combination, as a desktop shortcut daemon would.
class OtherClientGrab {
public:
    // Opens its own connection because X key grabs belong to a client and conflict only between
    // different clients. The key code must be one X11KeyMap knows, since the result is
    // dereferenced.
    OtherClientGrab(const QString &displayName, quint32 keyCode, quint32 modifiers) {
        const QByteArray name = displayName.toLocal8Bit();
        m_display = XOpenDisplay(name.constData());
        // The grab matches this exact modifier mask, so it would not take the key while Caps Lock
        // or Num Lock is on.
        XGrabKey(m_display, int(*X11KeyMap::x11KeycodeFor(keyCode)), X11KeyMap::x11ModifierMask(modifiers),
                 XDefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync);
        // Xlib buffers requests. Without this round trip the test could go on typing before the
        // server has made the grab.
        XSync(m_display, False);
    }
    // Closing the connection makes the server drop the client's grabs, so the end of the object's
    // scope frees the combination again.
    ~OtherClientGrab() { XCloseDisplay(m_display); }
    // A copy would close the same connection a second time.
    OtherClientGrab(const OtherClientGrab &) = delete;
    OtherClientGrab &operator=(const OtherClientGrab &) = delete;

private:
    Display *m_display;
};

class GlobalHotKeyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so an unusable keyboard shows
        // up here and not as a row of timeouts.
        ASSERT_TRUE(keyboard.isAvailable());
        manager.registerListener([this](HotKeyAction action) { reports.push_back(action); });
    }

    // Lets the manager see everything typed so far, and a modifier held that
    // long would have counted as pressed.
    void settle() {
        // Waits on the clock alone, but through the same waitUntil as waitForReports, so the
        // manager goes on working meanwhile.
        QElapsedTimer timer;
        timer.start();
        test::waitUntil([&] { return timer.elapsed() > 2 * GlobalHotKeyManager::modifierHoldMilliseconds; });
    }
    // Returns as soon as the count is reached, and a larger count passes too. Surplus reports are
    // therefore caught only by the comparison that follows, after a settle where they could come
    // late.
    bool waitForReports(std::size_t count) {
        return test::waitUntil([&] { return reports.size() >= count; }, 5'000);
    }

    const QString display = test::TestDesktop::instance()->displayName();
    test::TestKeyboard typing{display};
    X11GlobalKeyboard keyboard{display};
    // Declared before the manager: its teardown may still report a release.
    std::vector<HotKeyAction> reports;
    // Works on the keyboard declared above, so it has to be built after it and destroyed before
    // it.
    GlobalHotKeyManager manager{keyboard};
};

// --- modifier-only shortcuts -------------------------------------------------

struct Step {
    // The first two act on the keyboard, the other two hold the script back. Two key steps with no
    // wait between them fall within the hold time, which is how a case joins a key to a modifier
    // before it counts as pressed.
    enum Kind { press, release, waitForReports, settle } kind;
    quint32 key = 0;  // the key pressed or released, or the number of reports to wait for
};

struct ModifierCase {
    std::string name;
    std::vector<Step> steps;
    // The complete list of reports in order; an empty list means that the keys must go unnoticed.
    std::vector<HotKeyAction> expected;
};

class ModifierOnlyShortcut : public GlobalHotKeyManagerTest, public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(ModifierOnlyShortcut, ReportsAsTheHeldKeyDecides) {
    for (const Step &step : GetParam().steps) {
        switch (step.kind) {
        case Step::press: typing.press(step.key); break;
        case Step::release: typing.release(step.key); break;
        // The number counts from the start of the test, not from the last wait: a case waits for 1
        // after the press and for 2 after the release.
        case Step::waitForReports: ASSERT_TRUE(waitForReports(step.key)) << "reports so far: " << reports.size(); break;
        case Step::settle: settle(); break;
        }
    }
    // Gives a late report time to arrive. Without it, a case that expects nothing would pass
    // before the manager had a chance to report.
    settle();
    EXPECT_EQ(reports, GetParam().expected);
}

using S = Step;
// Left Command alone is the default dictation shortcut. A wait for report 1 means that the key has
// been held long enough, and cases without that wait act earlier. So C typed right after the press
// leaves no trace, while C typed after report 1 ends the dictation as a chord. The chord is
// reported when the second key goes down: SecondModifierIsAChord waits for report 2 while both
// keys are still held. Escape is the exception and does not end the hold.
INSTANTIATE_TEST_SUITE_P(
    LeftCommandForDictation, ModifierOnlyShortcut,
    ::testing::Values(
        ModifierCase{"HeldAloneIsPressedThenReleased",
                     {{S::press, leftCommand}, {S::waitForReports, 1}, {S::release, leftCommand}, {S::waitForReports, 2}},
                     {dictationPressed, dictationReleased}},
        ModifierCase{"TappedReportsNothing", {{S::press, leftCommand}, {S::release, leftCommand}}, {}},
        ModifierCase{"KeyTypedWhileHeldCancels",
                     {{S::press, leftCommand}, {S::press, keyC}, {S::release, keyC}, {S::settle}, {S::release, leftCommand}},
                     {}},
        ModifierCase{"KeyTypedAfterThePressIsAChord",
                     {{S::press, leftCommand}, {S::waitForReports, 1}, {S::settle}, {S::press, keyC},
                      {S::release, keyC}, {S::waitForReports, 2}, {S::release, leftCommand}},
                     {dictationPressed, dictationChord}},
        ModifierCase{"EscapeLeavesItHeld",
                     {{S::press, leftCommand}, {S::waitForReports, 1}, {S::press, escape}, {S::release, escape},
                      {S::settle}},
                     {dictationPressed}},
        ModifierCase{"AnotherModifierHeldFirst",
                     {{S::press, leftShift}, {S::press, leftCommand}, {S::settle}, {S::release, leftCommand},
                      {S::release, leftShift}},
                     {}},
        ModifierCase{"SecondModifierIsAChord",
                     {{S::press, leftCommand}, {S::waitForReports, 1}, {S::press, leftShift}, {S::waitForReports, 2},
                      {S::settle}, {S::release, leftShift}, {S::release, leftCommand}},
                     {dictationPressed, dictationChord}},
        ModifierCase{"RightKeyIsAnotherKey", {{S::press, rightCommand}, {S::settle}, {S::release, rightCommand}}, {}}),
    test::CaseName());

TEST_F(GlobalHotKeyManagerTest, ModifierOnlyNoteShortcutFollowsTheCurrentPair) {
    // Swaps the usual roles, with a key combination for dictation and a lone modifier for the
    // note, to show that either action can have either sort of shortcut. Zero modifiers on a
    // modifier's own key code is what makes it modifier-only.
    ASSERT_TRUE(manager.updateMainShortcuts(commandOptionK, ShortcutBinding{int(rightOption), 0, u"Right ⌥"_s}));
    typing.press(rightOption);
    ASSERT_TRUE(waitForReports(1));
    typing.release(rightOption);
    ASSERT_TRUE(waitForReports(2));
    // Left ⌘ is no shortcut any more.
    typing.press(leftCommand);
    // Holds the key past the hold time. Released at once it would be a mere tap, which reports
    // nothing even for a valid shortcut.
    settle();
    typing.release(leftCommand);
    settle();
    EXPECT_EQ(reports, (std::vector<HotKeyAction>{notePressed, noteReleased}));
}

TEST_F(GlobalHotKeyManagerTest, HeldModifierShortcutIsReleasedWhenTheManagerGoes) {
    // Declared outside the block because the listener still writes to it while the manager is
    // being destroyed.
    std::vector<HotKeyAction> lastReports;
    {
        // Uses a keyboard and a manager of its own so that the block's end can destroy them with
        // the key still down. The fixture's pair listens too, but reports to another vector.
        X11GlobalKeyboard ownKeyboard(display);
        GlobalHotKeyManager ownManager(ownKeyboard);
        ownManager.registerListener([&lastReports](HotKeyAction action) { lastReports.push_back(action); });
        typing.press(leftCommand);
        ASSERT_TRUE(test::waitUntil([&] { return lastReports.size() == 1; }, 5'000));
    }
    // Comes after the manager is gone, so the expected release can only have come from its
    // destruction.
    typing.release(leftCommand);
    EXPECT_EQ(lastReports, (std::vector<HotKeyAction>{dictationPressed, dictationReleased}));
}

// --- key shortcuts -----------------------------------------------------------

struct LockCase {
    std::string name;
    std::vector<quint32> lockKeysyms;  // toggled on before the shortcut is typed
};

// To X the locks are modifiers like Shift, and a grab matches only its exact mask. The shortcut
// must therefore be reachable under each combination of the two locks, not just with both off.
class KeyShortcutWithLocks : public GlobalHotKeyManagerTest, public ::testing::WithParamInterface<LockCase> {
protected:
    // Each tap toggles a lock in the server, which outlives the test. TearDown also runs after a
    // failed ASSERT, so a failing case does not leave its locks on for the next one.
    void TearDown() override {
        for (const quint32 keysym : GetParam().lockKeysyms) typing.tapKeysym(keysym);  // off again
    }
};

TEST_P(KeyShortcutWithLocks, ReportsPressAndRelease) {
    for (const quint32 keysym : GetParam().lockKeysyms) typing.tapKeysym(keysym);
    // This key is also the dictation shortcut. Shift and X follow at once, so it is never held
    // alone long enough, and only the note is reported.
    typing.press(leftCommand);
    typing.press(leftShift);
    typing.press(keyX);
    ASSERT_TRUE(waitForReports(1));
    typing.release(keyX);
    ASSERT_TRUE(waitForReports(2));
    typing.release(leftShift);
    typing.release(leftCommand);
    settle();
    EXPECT_EQ(reports, (std::vector<HotKeyAction>{notePressed, noteReleased}));
}

INSTANTIATE_TEST_SUITE_P(NoteShortcut, KeyShortcutWithLocks,
                         ::testing::Values(LockCase{"NoLock", {}}, LockCase{"CapsLock", {XK_Caps_Lock}},
                                           LockCase{"NumLock", {XK_Num_Lock}},
                                           LockCase{"CapsAndNumLock", {XK_Caps_Lock, XK_Num_Lock}}),
                         test::CaseName());

TEST_F(GlobalHotKeyManagerTest, ModifiersReleasedDuringAKeyShortcutAreSeen) {
    // While the note's key is held, the server sends the keyboard's events to
    // the grab alone: the modifiers let go meanwhile must still count as released.
    typing.press(leftCommand);
    typing.press(leftShift);
    typing.press(keyX);
    ASSERT_TRUE(waitForReports(1));
    // The modifiers go up before X does, so their releases fall within the time the grab is
    // active.
    typing.release(leftCommand);
    typing.release(leftShift);
    typing.release(keyX);
    ASSERT_TRUE(waitForReports(2));

    // If Shift still counted as held, this press would be a second modifier and report nothing, as
    // in the case AnotherModifierHeldFirst, and the wait for report 3 would time out.
    typing.press(leftCommand);
    ASSERT_TRUE(waitForReports(3));
    typing.release(leftCommand);
    ASSERT_TRUE(waitForReports(4));
    EXPECT_EQ(reports, (std::vector<HotKeyAction>{notePressed, noteReleased, dictationPressed, dictationReleased}));
}

TEST_F(GlobalHotKeyManagerTest, ModifiersReleasedDuringAnotherProgramsGrabAreSeen) {
    // A desktop shortcut held by another client: the keys released while its
    // grab lasts must still reach the modifier tracking.
    OtherClientGrab other(display, keyK, commandOptionK.modifiers);
    // Left Option joins before the hold time is over, so this round adds no dictation report and
    // the count below starts from zero.
    typing.press(leftCommand);
    typing.press(leftOption);
    typing.press(keyK);
    typing.release(leftCommand);
    typing.release(leftOption);
    typing.release(keyK);

    // Works only if the tracking has seen both releases: with left Option still counted as held,
    // left Command would not be alone.
    typing.press(leftCommand);
    ASSERT_TRUE(waitForReports(1));
    typing.release(leftCommand);
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports, (std::vector<HotKeyAction>{dictationPressed, dictationReleased}));
}

TEST_F(GlobalHotKeyManagerTest, NumLockMovedToAnotherModifierStillLetsShortcutsWork) {
    // Move Num Lock from whichever modifier holds it to Mod3, as xmodmap would.
    Display *other = typing.display();
    const KeyCode numLock = XKeysymToKeycode(other, XK_Num_Lock);
    XModifierKeymap *modifiers = XGetModifierMapping(other);
    // The map has eight modifiers with max_keypermod slots each, laid out one after the other, so
    // with 4 slots it has 32 entries. A zero marks an empty slot.
    for (int index = 0; index < 8 * modifiers->max_keypermod; ++index) {
        if (modifiers->modifiermap[index] == numLock) modifiers->modifiermap[index] = 0;
    }
    // The call may return a different, larger map when Mod3 has no free slot, so its result has to
    // replace the pointer.
    modifiers = XInsertModifiermapEntry(modifiers, numLock, Mod3MapIndex);
    // The server can refuse with MappingBusy while an affected key is down, and without the change
    // the rest would prove nothing.
    ASSERT_EQ(XSetModifierMapping(other, modifiers), MappingSuccess);
    XFreeModifiermap(modifiers);
    XSync(other, False);
    settle();  // the keyboard hears of the change

    typing.tapKeysym(XK_Num_Lock);
    typing.chord({leftCommand, leftShift, keyX});
    // Kept and checked only after the next tap has switched Num Lock off. An ASSERT here would
    // leave the test with the lock still on.
    const bool reported = waitForReports(2);
    typing.tapKeysym(XK_Num_Lock);
    ASSERT_TRUE(reported);
    EXPECT_EQ(reports, (std::vector<HotKeyAction>{notePressed, noteReleased}));
}

TEST_F(GlobalHotKeyManagerTest, PairWithACombinationHeldElsewhereRollsBackToThePreviousPair) {
    const ShortcutBinding f6Dictation{int(f6), 0, u"F6"_s}, f7Dictation{int(f7), 0, u"F7"_s};
    ASSERT_TRUE(manager.updateMainShortcuts(f6Dictation, commandShiftX));

    // Only the note's half of the next pair is taken. The dictation half could be registered,
    // which is why the update has something to undo.
    OtherClientGrab other(display, keyK, commandOptionK.modifiers);
    EXPECT_FALSE(manager.updateMainShortcuts(f7Dictation, commandOptionK));
    EXPECT_TRUE(ShortcutKeys::identical(manager.dictationShortcut(), f6Dictation));
    EXPECT_TRUE(ShortcutKeys::identical(manager.noteShortcut(), commandShiftX));

    // F7 was registered before the note failed; it must be gone again.
    typing.chord({f7});
    typing.chord({f6});
    typing.chord({leftCommand, leftShift, keyX});
    // Two reports for F6 and two for the note. F7 was typed first, so a registration left behind
    // would put its reports at the front and fail the comparison.
    ASSERT_TRUE(waitForReports(4));
    settle();
    EXPECT_EQ(reports, (std::vector<HotKeyAction>{dictationPressed, dictationReleased, notePressed, noteReleased}));
}

TEST_F(GlobalHotKeyManagerTest, ValidationProbesTheDesktopAndKeepsTheOwnShortcut) {
    // With dictation on F6, left Command in the chord typed below cannot count as a dictation.
    ASSERT_TRUE(manager.updateMainShortcuts(ShortcutBinding{int(f6), 0, u"F6"_s}, commandShiftX));
    {
        // The grab lasts for this block only, so the same combination is refused inside it and
        // accepted right after.
        OtherClientGrab other(display, keyK, commandOptionK.modifiers);
        EXPECT_EQ(manager.validate(commandOptionK, HotKeyAction::note).message(),
                  u"The desktop or another application is already using that shortcut. Try a different combination."_s);
    }
    EXPECT_TRUE(manager.validate(commandOptionK, HotKeyAction::note).isAccepted());
    // The shortcut being replaced is ours: it does not count as taken.
    EXPECT_TRUE(manager.validate(commandShiftX, HotKeyAction::note).isAccepted());

    // The note's own registration, released for the probes, is back in force.
    typing.chord({leftCommand, leftShift, keyX});
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports, (std::vector<HotKeyAction>{notePressed, noteReleased}));
}

TEST_F(GlobalHotKeyManagerTest, EscapeReportsOnlyWhileRecording) {
    typing.chord({escape});
    settle();
    EXPECT_TRUE(reports.empty());

    // Switched on twice on purpose: a repeated call must not lead to more reports.
    manager.setRecordingCancellationEnabled(true);
    manager.setRecordingCancellationEnabled(true);
    typing.chord({escape});
    ASSERT_TRUE(waitForReports(3));
    settle();
    // Once from the hot key and once from the key monitor, however often it was switched on.
    const HotKeyAction cancelPressed{HotKeyAction::escapeWhileRecording, true};
    const HotKeyAction cancelReleased{HotKeyAction::escapeWhileRecording, false};
    // Counts instead of comparing the vector, so the order in which the two sources report stays
    // open.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), cancelPressed), 2);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), cancelReleased), 1);
    EXPECT_EQ(reports.size(), 3u);

    // Starts from an empty list so that the last check covers only what comes after switching off.
    reports.clear();
    manager.setRecordingCancellationEnabled(false);
    typing.chord({escape});
    settle();
    EXPECT_TRUE(reports.empty());
}

TEST_F(GlobalHotKeyManagerTest, VersionKeysReportOnlyWhileTheChooserIsShown) {
    manager.setVersionSelectionEnabled(true);
    typing.chord({key1});
    typing.chord({key2});
    typing.chord({escape});
    // Three keys with a press and a release each make six. Unlike a cancelled recording, Escape is
    // reported here once per press, under an action of its own.
    ASSERT_TRUE(waitForReports(6));
    manager.setVersionSelectionEnabled(false);
    typing.chord({key1});
    typing.chord({escape});
    settle();
    EXPECT_EQ(reports, (std::vector<HotKeyAction>{{HotKeyAction::chooseOriginal, true},
                                                 {HotKeyAction::chooseOriginal, false},
                                                 {HotKeyAction::chooseCleaned, true},
                                                 {HotKeyAction::chooseCleaned, false},
                                                 {HotKeyAction::escapeWhileChoosing, true},
                                                 {HotKeyAction::escapeWhileChoosing, false}}));
}

}  // namespace
