/*
 * Records one shortcut from the keyboard's event stream and hands the outcome to a single reply
 * callback. An ordinary key ends the recording as it goes down, while a lone modifier ends it only
 * when released, because until then it may be the start of a combination. Each ending, including
 * cancellation and destruction, goes through resolve, which stops listening and gives up the reply
 * before calling it. The coroutine form wraps the same callback around a small shared answer
 * record.
 */
#include "ShortcutCapture.h"

#include "keys/ShortcutKeys.h"

#include <coroutine>
#include <memory>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kEscapeKeyCode = 53;
constexpr quint64 kDeviceIndependentFlags = 0xFFFF0000ull;

// Where a capture's answer waits for the coroutine that asked for it.
struct PendingAnswer {
    // Shared by the reply callback and the coroutine, so it lives until both have let go of it.
    ShortcutCapture::Result answer;
    bool answered = false;
    std::coroutine_handle<> waiter;
};

struct AnswerAwaiter {
    std::shared_ptr<PendingAnswer> pending;

    // True when the answer came before the await; the coroutine then goes on without suspending,
    // as nobody would be left to resume it.
    bool await_ready() const noexcept { return pending->answered; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
    ShortcutCapture::Result await_resume() { return std::move(pending->answer); }
};

}  // namespace

ShortcutCapture::ShortcutCapture(GlobalKeyboard &keyboard, GlobalHotKeyManager &manager, QObject *parent)
    : QObject(parent), m_keyboard(keyboard), m_manager(manager) {}

ShortcutCapture::~ShortcutCapture() { resolve(std::nullopt); }

void ShortcutCapture::begin(CaptureKind kind, Reply reply) {
    // Cancels a running capture first, which also disconnects its monitor. Overwriting the
    // connection handle would leave the old one active and each event would be handled twice.
    resolve(std::nullopt);
    m_heldModifiers = {};
    m_reply = std::move(reply);
    m_kind = kind;
    m_monitor = connect(&m_keyboard, &GlobalKeyboard::keyEvent, this, &ShortcutCapture::handleKeyEvent);
}

QCoro::Task<ShortcutCapture::Result> ShortcutCapture::capture(CaptureKind kind) {
    auto pending = std::make_shared<PendingAnswer>();
    begin(kind, [pending](Result answer) {
        pending->answer = std::move(answer);
        pending->answered = true;
        // The handle is taken out before use so it is resumed at most once. It is null if the
        // answer arrives before anything waits.
        if (const auto waiter = std::exchange(pending->waiter, nullptr)) waiter.resume();
    });
    // Only the answer is touched after resuming: the capture may be gone by then.
    AnswerAwaiter awaiter{pending};
    co_return co_await awaiter;
}

// The reply is called last and from a local, with the state already cleared. It may therefore
// begin a new capture or destroy this object; no member is touched afterwards.
void ShortcutCapture::resolve(Result result) {
    disconnect(m_monitor);
    Reply pending = std::exchange(m_reply, nullptr);
    m_modifierCandidate.reset();
    m_heldModifiers = {};
    if (pending) pending(std::move(result));
}

void ShortcutCapture::handleKeyEvent(const KeyboardEvent &event) {
    if (event.kind == KeyboardEvent::Kind::keyDown) {
        // A key already held when the capture began keeps repeating, and that must not be recorded
        // as a choice.
        if (!event.isRepeat) finish(event.key);
        return;
    }
    const auto &flags = ShortcutKeys::modifierKeyFlags();
    const auto flag = flags.find(event.key.keyCode);
    if (flag == flags.end()) return;
    handleModifier(event.key.keyCode, (event.key.modifierFlags & flag->second) != 0);
}

void ShortcutCapture::handleModifier(quint32 keyCode, bool flagIsSet) {
    if (!m_heldModifiers.contains(keyCode) && flagIsSet) {
        m_heldModifiers.pressedKeyCodes.insert(keyCode);
        // A second modifier joining means no single one is being recorded.
        if (m_heldModifiers.pressedKeyCodes.size() == 1) {
            m_modifierCandidate = keyCode;
        } else {
            m_modifierCandidate.reset();
        }
        return;
    }
    // Reached for a release. Tapping right ⌥ makes 61 the candidate, and its release empties the
    // set and finishes with key 61. After ⌃ and ⇧ together there is no candidate, so the capture
    // keeps waiting.
    m_heldModifiers.pressedKeyCodes.erase(keyCode);
    if (m_modifierCandidate == keyCode && m_heldModifiers.pressedKeyCodes.empty()) {
        m_modifierCandidate.reset();
        // The lookup with at() relies on the label and flag tables listing the same eight keys.
        finish(ShortcutBinding{int(keyCode), 0, ShortcutKeys::modifierKeyLabels().at(keyCode)});
    }
}

void ShortcutCapture::finish(const KeyEvent &event) {
    m_modifierCandidate.reset();
    m_heldModifiers = {};
    // Only a bare Escape cancels. The command flag, 1 << 20, lies inside the mask, so ⌘Escape goes
    // on to be recorded.
    if (event.keyCode == kEscapeKeyCode && (event.modifierFlags & kDeviceIndependentFlags) == 0) {
        resolve(std::nullopt);
        return;
    }
    // Keys without a macOS code all share 0xFFFF, so a binding made from it could not tell them
    // apart.
    const auto binding = event.keyCode == KeyboardEvent::unmappedKeyCode ? std::nullopt : ShortcutKeys::fromEvent(event);
    if (!binding) {
        resolve(protocol::ShortcutCaptureResult::refused(u"Press one modifier key, a modified key, or an F-key."_s));
        return;
    }
    finish(*binding);
}

// Checks the binding but does not install it; that is left to the receiver of the answer.
void ShortcutCapture::finish(const ShortcutBinding &binding) {
    const quint32 replacing = m_kind == CaptureKind::note ? quint32(HotKeyAction::note) : quint32(HotKeyAction::dictation);
    const ShortcutValidation validation = m_manager.validate(binding, replacing);
    if (!validation.isAccepted()) {
        resolve(protocol::ShortcutCaptureResult::refused(validation.message()));
        return;
    }
    resolve(protocol::ShortcutCaptureResult::accepted(binding));
}

}  // namespace quillory::host
