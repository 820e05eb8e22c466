#pragma once

#include "channel/CaptureKind.h"
#include "channel/ShortcutCaptureResult.h"
#include "keys/GlobalHotKeyManager.h"
#include "keys/GlobalKeyboard.h"
#include "keys/ModifierKeyState.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quillory::host {

// Records the next key combination the user presses as a new capture shortcut,
// checks it with the hot-key manager and answers once: the binding accepted,
// refused with the reason, or nothing when cancelled (Escape alone, a cancel
// request, or a newer capture).
class ShortcutCapture : public QObject {
    Q_OBJECT
public:
    using Result = std::optional<protocol::ShortcutCaptureResult>;
    using Reply = std::function<void(Result)>;

    // Both must outlive the capture.
    ShortcutCapture(GlobalKeyboard &keyboard, GlobalHotKeyManager &manager, QObject *parent = nullptr);
    // A capture still running is answered with nothing.
    ~ShortcutCapture() override;

    // Records the shortcut for captures of `kind`.
    void begin(CaptureKind kind, Reply reply);
    // The same as an awaitable step, for a channel handler: begins a capture
    // and returns its answer.
    QCoro::Task<Result> capture(CaptureKind kind);
    // Ends the running capture, if any, with `result`.
    void resolve(Result result);
    bool isCapturing() const { return bool(m_reply); }

private:
    void handleKeyEvent(const KeyboardEvent &event);
    void handleModifier(quint32 keyCode, bool flagIsSet);
    void finish(const KeyEvent &event);
    void finish(const ShortcutBinding &binding);

    GlobalKeyboard &m_keyboard;
    GlobalHotKeyManager &m_manager;
    QMetaObject::Connection m_monitor;
    Reply m_reply;
    CaptureKind m_kind = CaptureKind::dictation;
    std::optional<quint32> m_modifierCandidate;
    ModifierKeyState m_heldModifiers;
};

}  // namespace quillory::host
