/*
 * Checks the capture of a new shortcut from the library's request to its answer. The bridge calls
 * over a pair of connected messengers, the fixture's handler starts a capture and suspends until
 * it has a result, and the keys typed on the test desktop decide that result. It then goes back
 * over the channel as a map. A test has to start the capture, type only once it is listening and
 * then await the pending answer. The capture also works with the hot key manager, whose current
 * shortcuts count in the verdict.
 */
#include "keys/ShortcutCapture.h"

#include "bridge/NativeBridge.h"
#include "channel/NativeProtocol.h"
#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11GlobalKeyboard.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/TestDesktop.h"
#include "support/TestKeyboard.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace quillory;
using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

constexpr quint32 leftCommand = 55, leftShift = 56, rightOption = 61, leftOption = 58;
constexpr quint32 keyA = 0, keyK = 40, keyX = 7, escape = 53, f5 = 96;

// The library asks over the real channel; the program's end answers from the capture.
class ShortcutCaptureTest : public ::testing::Test {
protected:
    ShortcutCaptureTest() {
        BinaryMessenger::connectPeers(hostMessenger, libraryMessenger);
        hostChannel.setMethodCallHandler([this](MethodCall call) { return answer(std::move(call)); });
    }
    void SetUp() override {
        ASSERT_TRUE(keyboard.isAvailable());
        // These tests look at the capture's answer only, so the hot key reports are dropped.
        manager.registerListener([](HotKeyAction) {});
    }

    // Takes the call by value: the coroutine outlives the handler that started it, and the
    // arguments pointer below points into this call.
    QCoro::Task<Value> answer(MethodCall call) {
        if (call.method == protocol::method::cancelShortcutCapture) {
            // Ends the capture with nothing. The call suspended in the other branch then resumes
            // and gives its own empty answer, so one cancel completes two calls.
            capture.resolve(std::nullopt);
            co_return Value();
        }
        const ValueMap *arguments = call.arguments.toMap();
        // Without an argument map, or with a kind that is no text, the capture is made for
        // dictation.
        const auto kind = arguments ? valueAt(*arguments, protocol::key::kind).toText() : std::nullopt;
        const ShortcutCapture::Result result = co_await capture.capture(captureKindFromStorage(kind.value_or(u"dictation"_s)));
        // An empty value is how the library's side learns that the capture was cancelled.
        co_return result ? Value(result->toMap()) : Value();
    }

    // Starts a capture from the library's side; returns once the program listens.
    QCoro::Task<ShortcutValidationResult> startCapture(CaptureKind kind) {
        // The request has to cross the channel before the capture begins, and keys typed before
        // that would be lost to it. The wait uses EXPECT because an ASSERT cannot be used in a
        // function that returns a value.
        auto pending = bridge.captureShortcut(kind);
        EXPECT_TRUE(test::waitUntil([this] { return capture.isCapturing(); }, 5'000));
        return pending;
    }

    const QString display = test::TestDesktop::instance()->displayName();
    test::TestKeyboard typing{display};
    X11GlobalKeyboard keyboard{display};
    GlobalHotKeyManager manager{keyboard};
    ShortcutCapture capture{keyboard, manager};
    // The channel and the bridge keep pointers to these, so the messengers are declared first and
    // destroyed last.
    BinaryMessenger hostMessenger, libraryMessenger;
    MethodChannel hostChannel{protocol::channelName, &hostMessenger};
    NativeBridge bridge{&libraryMessenger};
};

struct Key {
    enum Kind { press, release } kind;
    quint32 key;
};

struct CaptureCase {
    std::string name;
    CaptureKind kind;
    std::vector<Key> keys;
    ShortcutValidationResult expected;
};

class CaptureTyped : public ShortcutCaptureTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureTyped, AnswersTheLibrary) {
    auto pending = startCapture(GetParam().kind);
    for (const Key &key : GetParam().keys) {
        if (key.kind == Key::press) {
            typing.press(key.key);
        } else {
            typing.release(key.key);
        }
    }
    // The capture may have ended while keys were still being typed. The whole script runs first
    // all the same, so that no key stays down.
    const ShortcutValidationResult result = test::await(std::move(pending));
    const ShortcutValidationResult &expected = GetParam().expected;
    EXPECT_EQ(result.canceled, expected.canceled);
    EXPECT_EQ(result.message, expected.message);
    // Has to be fatal: the fields below are read through both optionals. A refused or cancelled
    // capture has no binding to compare.
    ASSERT_EQ(result.binding.has_value(), expected.binding.has_value());
    if (expected.binding) {
        // Field by field, because the equality of bindings leaves out the label.
        EXPECT_EQ(result.binding->keyCode, expected.binding->keyCode);
        EXPECT_EQ(result.binding->modifiers, expected.binding->modifiers);
        EXPECT_EQ(result.binding->keyLabel, expected.binding->keyLabel);
    }
    EXPECT_FALSE(capture.isCapturing());
}

// Typed for both kinds below. It is accepted for the note, which owns it, and refused for
// dictation.
const std::vector<Key> commandShiftX{{Key::press, leftCommand}, {Key::press, leftShift}, {Key::press, keyX},
                                     {Key::release, keyX}, {Key::release, leftShift}, {Key::release, leftCommand}};

// The modifier numbers are sums of bits: 3 is Command (1) plus Shift (2). A lone modifier has 0,
// because the key itself is the shortcut.
INSTANTIATE_TEST_SUITE_P(
    Keys, CaptureTyped,
    ::testing::Values(
        // Ctrl+Shift+X is ⇧⌘X; the note's own registration does not count as taken.
        CaptureCase{"CommandShiftXForTheNote", CaptureKind::note, commandShiftX,
                    ShortcutValidationResult::accepted(ShortcutBinding{7, 3, u"X"_s})},
        CaptureCase{"CommandShiftK", CaptureKind::dictation,
                    {{Key::press, leftCommand}, {Key::press, leftShift}, {Key::press, keyK}, {Key::release, keyK},
                     {Key::release, leftShift}, {Key::release, leftCommand}},
                    ShortcutValidationResult::accepted(ShortcutBinding{40, 3, u"K"_s})},
        CaptureCase{"RightOptionAlone", CaptureKind::dictation, {{Key::press, rightOption}, {Key::release, rightOption}},
                    ShortcutValidationResult::accepted(ShortcutBinding{61, 0, u"Right ⌥"_s})},
        // Two modifiers released make no shortcut; the capture goes on to the next key.
        CaptureCase{"TwoModifiersThenAnFKey", CaptureKind::dictation,
                    {{Key::press, leftCommand}, {Key::press, leftShift}, {Key::release, leftShift},
                     {Key::release, leftCommand}, {Key::press, f5}, {Key::release, f5}},
                    ShortcutValidationResult::accepted(ShortcutBinding{96, 0, u"F5"_s})},
        CaptureCase{"LetterAlone", CaptureKind::dictation, {{Key::press, keyA}, {Key::release, keyA}},
                    ShortcutValidationResult::refused(
                        u"Use one modifier key, a modified key, or an unmodified function key."_s)},
        CaptureCase{"TheOtherKindsShortcut", CaptureKind::dictation, commandShiftX,
                    ShortcutValidationResult::refused(u"That shortcut is already assigned to the other capture action."_s)},
        CaptureCase{"EscapeAloneCancels", CaptureKind::dictation, {{Key::press, escape}, {Key::release, escape}},
                    ShortcutValidationResult::cancelled()}),
    test::CaseName());

TEST_F(ShortcutCaptureTest, CombinationHeldByAnotherProgramIsRefused) {
    Display *other = typing.display();
    const KeyCode k = KeyCode(*X11KeyMap::x11KeycodeFor(keyK));
    // Grabs through the test keyboard's connection, which is a different client from the one the
    // capture's keyboard uses, so the two can conflict.
    XGrabKey(other, k, X11KeyMap::x11ModifierMask(ShortcutBinding::command | ShortcutBinding::option),
             XDefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    // Makes sure that the grab is in force before the first key is typed.
    XSync(other, False);

    auto pending = startCapture(CaptureKind::dictation);
    typing.press(leftCommand);
    typing.press(leftOption);
    typing.press(keyK);
    // The other program's grab takes the K; release what is held.
    typing.release(keyK);
    typing.release(leftOption);
    typing.release(leftCommand);
    const ShortcutValidationResult result = test::await(std::move(pending));
    EXPECT_EQ(result.message, u"The desktop or another application is already using that shortcut. Try a different combination."_s);
    // A refusal carries a message but no binding, so the library has nothing it could store by
    // mistake.
    EXPECT_FALSE(result.binding);
}

TEST_F(ShortcutCaptureTest, NewerCaptureAndCancelAnswerWithNothing) {
    auto first = startCapture(CaptureKind::dictation);
    // Called directly, not through startCapture: the first capture is still running, so a wait for
    // isCapturing would return at once and show nothing.
    auto second = bridge.captureShortcut(CaptureKind::note);
    EXPECT_TRUE(test::await(std::move(first)).canceled);
    // The first capture has been answered by now, so this waits for the second. A cancel sent too
    // early would find nothing to end.
    EXPECT_TRUE(test::waitUntil([this] { return capture.isCapturing(); }, 5'000));
    test::await(bridge.cancelShortcutCapture());
    EXPECT_TRUE(test::await(std::move(second)).canceled);
    EXPECT_FALSE(capture.isCapturing());
}

}  // namespace
