#pragma once

#include "channel/ShortcutBinding.h"
#include "keys/GlobalKeyboard.h"
#include "keys/HotKeyAction.h"
#include "keys/ModifierKeyState.h"
#include "keys/ShortcutValidation.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillory::host {

// Makes the dictation and note shortcuts work whichever application is in
// front and reports every press and release to one listener. Key shortcuts are
// hot keys of the global keyboard; a modifier-only shortcut counts as pressed
// once its key has been held alone for a quarter of a second. Escape while
// recording and the keys 1, 2 and Escape while the version chooser is shown
// are switched on only for that time.
class GlobalHotKeyManager : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(HotKeyAction)>;

    // `keyboard` must outlive the manager.
    explicit GlobalHotKeyManager(GlobalKeyboard &keyboard, QObject *parent = nullptr);
    // Takes the main shortcuts away (reporting the release of a held
    // modifier-only shortcut) and every temporary key.
    ~GlobalHotKeyManager() override;

    // Replaces the listener, starts watching the keyboard and puts the default
    // shortcuts in force. Called once.
    void registerListener(Listener listener);
    // True when the given pair is in force afterwards. A pair that cannot be
    // registered leaves the previous one in force.
    bool updateMainShortcuts(const ShortcutBinding &dictation, const ShortcutBinding &note);
    void unregisterMainShortcuts();
    void setRecordingCancellationEnabled(bool enabled);
    void setVersionSelectionEnabled(bool enabled);
    // Whether `candidate` may replace the binding of `replacing` (dictation or note).
    ShortcutValidation validate(const ShortcutBinding &candidate, quint32 replacing);

    bool isAvailable() const { return m_keyboard.isAvailable(); }
    ShortcutBinding dictationShortcut() const { return m_dictationShortcut; }
    ShortcutBinding noteShortcut() const { return m_noteShortcut; }

    // How long a modifier key must be held alone to count as pressed.
    static constexpr int modifierHoldMilliseconds = 250;

private:
    void report(quint32 identifier, bool isPressed);
    std::unique_ptr<HotKeyGrab> grab(quint32 identifier, const ShortcutBinding &binding);
    void handleKeyEvent(const KeyboardEvent &event);
    void handleModifierChange(const KeyboardEvent &event);
    void cancelPendingModifierCheck();
    enum class Release { keyUp, chord };
    void releaseActiveModifierShortcut(Release release);
    void checkPendingModifierShortcut();
    std::optional<quint32> modifierShortcutIdentifier(quint32 keyCode) const;

    GlobalKeyboard &m_keyboard;
    Listener m_listener;
    bool m_watching = false;

    std::map<quint32, std::unique_ptr<HotKeyGrab>> m_mainHotKeys;
    bool m_mainShortcutsInstalled = false;
    std::vector<std::unique_ptr<HotKeyGrab>> m_recordingHotKeys;
    bool m_recordingMonitorsActive = false;
    std::vector<std::unique_ptr<HotKeyGrab>> m_versionHotKeys;

    ModifierKeyState m_modifierKeyState;
    QTimer m_pendingModifierCheck;
    std::optional<quint32> m_pendingModifierIdentifier;
    std::optional<quint32> m_pendingModifierKeyCode;
    std::optional<quint32> m_activeModifierIdentifier;
    std::optional<quint32> m_activeModifierKeyCode;

    ShortcutBinding m_dictationShortcut = ShortcutBinding::defaultDictation();
    ShortcutBinding m_noteShortcut = ShortcutBinding::defaultNote();
};

}  // namespace quillory::host
