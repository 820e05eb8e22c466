#pragma once

#include "channel/Value.h"
#include "keys/GlobalHotKeyManager.h"
#include "keys/GlobalKeyboard.h"
#include "keys/ModifierKeyState.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quillory::host {

// Records the next key combination the user presses as a new capture shortcut,
// checks it with the hot-key manager and answers once: the binding's map form
// with "valid" true, "valid" false with the reason, or nothing when cancelled
// (Escape alone, a cancel request, or a newer capture).
class ShortcutCapture : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(std::optional<ValueMap>)>;

    // Both must outlive the capture.
    ShortcutCapture(GlobalKeyboard &keyboard, GlobalHotKeyManager &manager, QObject *parent = nullptr);
    // A capture still running is answered with nothing.
    ~ShortcutCapture() override;

    // `kind` is "note" for the note shortcut; anything else means dictation.
    void begin(QString kind, Reply reply);
    // The same as an awaitable step, for a channel handler: begins a capture
    // and returns its answer.
    QCoro::Task<std::optional<ValueMap>> capture(QString kind);
    // Ends the running capture, if any, with `reply`.
    void resolve(std::optional<ValueMap> reply);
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
    QString m_kind;
    std::optional<quint32> m_modifierCandidate;
    ModifierKeyState m_heldModifiers;
};

}  // namespace quillory::host
