/*
 * Turns system-wide key input into HotKeyAction calls on one listener, along two paths.
 * Combinations with an ordinary key are grabbed from the keyboard, whose hotKey signal goes
 * straight to report. Modifier-only shortcuts are not grabbed: key events drive a small state
 * machine in which a modifier press becomes pending, turns active when the hold timer fires, and
 * ends as a plain release or as a chord. Both paths stay silent until registerListener connects
 * the signals.
 */
#include "GlobalHotKeyManager.h"

#include "keys/ShortcutKeys.h"

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

// Virtual key codes name a key position, not a character, so 18 and 19 stay the same two keys in
// any keyboard layout.
constexpr quint32 kEscapeKeyCode = 53;
constexpr quint32 kKey1 = 18;
constexpr quint32 kKey2 = 19;
// Differs from each HotKeyAction identifier, so a trial grab cannot be mistaken for a real
// shortcut.
constexpr quint32 kProbeIdentifier = 99;

}  // namespace

GlobalHotKeyManager::GlobalHotKeyManager(GlobalKeyboard &keyboard, QObject *parent)
    : QObject(parent), m_keyboard(keyboard) {
    m_pendingModifierCheck.setSingleShot(true);
    m_pendingModifierCheck.setInterval(modifierHoldMilliseconds);
    connect(&m_pendingModifierCheck, &QTimer::timeout, this, &GlobalHotKeyManager::checkPendingModifierShortcut);
}

// The listener can still be called from here, when a held modifier-only shortcut is released, so
// whatever it captures must be alive at this point.
GlobalHotKeyManager::~GlobalHotKeyManager() {
    unregisterMainShortcuts();
    m_recordingHotKeys.clear();
    m_recordingMonitorsActive = false;
    m_versionHotKeys.clear();
    disconnect(&m_keyboard, nullptr, this, nullptr);
}

void GlobalHotKeyManager::registerListener(Listener listener) {
    m_listener = std::move(listener);
    // Connecting a second time would deliver each event twice.
    if (!m_watching) {
        m_watching = true;
        connect(&m_keyboard, &GlobalKeyboard::hotKey, this, &GlobalHotKeyManager::report);
        connect(&m_keyboard, &GlobalKeyboard::keyEvent, this, &GlobalHotKeyManager::handleKeyEvent);
    }
    // Copies, because updateMainShortcuts takes references and assigns to these same members.
    const ShortcutBinding dictation = m_dictationShortcut;
    const ShortcutBinding note = m_noteShortcut;
    updateMainShortcuts(dictation, note);
}

void GlobalHotKeyManager::report(quint32 identifier, bool isPressed) {
    if (m_listener) m_listener(HotKeyAction{identifier, isPressed});
}

std::unique_ptr<HotKeyGrab> GlobalHotKeyManager::grab(quint32 identifier, const ShortcutBinding &binding) {
    return m_keyboard.grab(identifier, quint32(binding.keyCode), quint32(binding.modifiers));
}

bool GlobalHotKeyManager::updateMainShortcuts(const ShortcutBinding &dictation, const ShortcutBinding &note) {
    if (ShortcutKeys::identical(dictation, note)) return false;
    if (!ShortcutKeys::isSafeGlobalShortcut(dictation) || !ShortcutKeys::isSafeGlobalShortcut(note)) return false;
    // Matching bindings are not enough: after unregisterMainShortcuts the same pair has to be
    // grabbed again.
    if (ShortcutKeys::identical(dictation, m_dictationShortcut) && ShortcutKeys::identical(note, m_noteShortcut) &&
        m_mainShortcutsInstalled) {
        return true;
    }

    const ShortcutBinding previousDictation = m_dictationShortcut;
    const ShortcutBinding previousNote = m_noteShortcut;
    // The old grabs go first, or a pair that reuses one of their combinations, such as the two
    // shortcuts swapped, would collide with them.
    unregisterMainShortcuts();
    const auto registerPair = [this](const ShortcutBinding &first, const ShortcutBinding &second) {
        for (const auto &[identifier, binding] : {std::pair{quint32(HotKeyAction::dictation), &first},
                                                  std::pair{quint32(HotKeyAction::note), &second}}) {
            if (ShortcutKeys::isModifierOnly(*binding)) continue;
            auto registration = grab(identifier, *binding);
            // Dictation may already be grabbed when note is refused, which is why the failure path
            // unregisters once more before restoring.
            if (!registration) return false;
            m_mainHotKeys[identifier] = std::move(registration);
        }
        return true;
    };
    if (registerPair(dictation, note)) {
        m_dictationShortcut = dictation;
        m_noteShortcut = note;
        m_mainShortcutsInstalled = true;
        return true;
    }

    // Put the previous pair back, as far as it still registers.
    unregisterMainShortcuts();
    // Unlike in registerPair, a refusal here does not end the loop, so one shortcut can come back
    // without the other. The stored bindings need no restoring, as they change only on success.
    for (const auto &[identifier, binding] : {std::pair{quint32(HotKeyAction::dictation), &previousDictation},
                                              std::pair{quint32(HotKeyAction::note), &previousNote}}) {
        if (ShortcutKeys::isModifierOnly(*binding)) continue;
        if (auto registration = grab(identifier, *binding)) m_mainHotKeys[identifier] = std::move(registration);
    }
    m_mainShortcutsInstalled = true;
    return false;
}

// A held modifier-only shortcut is reported as released, so the listener is not left with a press
// that has no end. The bindings themselves stay stored; clearing the map destroys the grabs, and
// that frees the combinations.
void GlobalHotKeyManager::unregisterMainShortcuts() {
    cancelPendingModifierCheck();
    releaseActiveModifierShortcut(Release::keyUp);
    m_mainHotKeys.clear();
    m_mainShortcutsInstalled = false;
}

void GlobalHotKeyManager::setRecordingCancellationEnabled(bool enabled) {
    // The old grab is dropped first, so enabling twice in a row does not make the new Escape grab
    // meet the old one.
    m_recordingHotKeys.clear();
    m_recordingMonitorsActive = false;
    if (!enabled) return;
    if (auto escape = grab(HotKeyAction::escapeWhileRecording, ShortcutBinding{int(kEscapeKeyCode), 0, u"Escape"_s})) {
        m_recordingHotKeys.push_back(std::move(escape));
    }
    m_recordingMonitorsActive = true;
}

void GlobalHotKeyManager::setVersionSelectionEnabled(bool enabled) {
    m_versionHotKeys.clear();
    if (!enabled) return;
    const std::pair<quint32, ShortcutBinding> keys[] = {
        {HotKeyAction::chooseOriginal, ShortcutBinding{int(kKey1), 0, u"1"_s}},
        {HotKeyAction::chooseCleaned, ShortcutBinding{int(kKey2), 0, u"2"_s}},
        {HotKeyAction::escapeWhileChoosing, ShortcutBinding{int(kEscapeKeyCode), 0, u"Escape"_s}},
    };
    // A refused grab adds a null entry, which nothing dereferences: the vector only keeps the
    // grabs alive until it is cleared.
    for (const auto &[identifier, binding] : keys) m_versionHotKeys.push_back(grab(identifier, binding));
}

// Tests availability by really grabbing the candidate for a moment. The stored bindings do not
// change, so an accepted candidate takes effect only through updateMainShortcuts. Any identifier
// other than note counts as dictation.
ShortcutValidation GlobalHotKeyManager::validate(const ShortcutBinding &candidate, quint32 replacing) {
    if (!ShortcutKeys::isSafeGlobalShortcut(candidate)) {
        return ShortcutValidation::rejected(u"Use one modifier key, a modified key, or an unmodified function key."_s);
    }
    const bool replacingNote = replacing == HotKeyAction::note;
    const ShortcutBinding &other = replacingNote ? m_dictationShortcut : m_noteShortcut;
    if (ShortcutKeys::identical(candidate, other)) {
        return ShortcutValidation::rejected(u"That shortcut is already assigned to the other capture action."_s);
    }
    if (ShortcutKeys::isModifierOnly(candidate)) return ShortcutValidation::accepted();

    // Our own registration of the kind being replaced must not block the probe.
    const quint32 kind = replacingNote ? quint32(HotKeyAction::note) : quint32(HotKeyAction::dictation);
    m_mainHotKeys.erase(kind);
    // The trial grab is a temporary that dies at the end of this statement. It must be gone before
    // the current binding is grabbed again below, since candidate and current can be the same
    // combination.
    const bool available = grab(kProbeIdentifier, candidate) != nullptr;
    const ShortcutBinding current = replacingNote ? m_noteShortcut : m_dictationShortcut;
    if (!ShortcutKeys::isModifierOnly(current)) {
        if (auto registration = grab(kind, current)) m_mainHotKeys[kind] = std::move(registration);
    }
    if (available) return ShortcutValidation::accepted();
    return ShortcutValidation::rejected(
        u"The desktop or another application is already using that shortcut. Try a different combination."_s);
}

// Dictation is looked at first, so it wins if both bindings name the same modifier key.
std::optional<quint32> GlobalHotKeyManager::modifierShortcutIdentifier(quint32 keyCode) const {
    if (ShortcutKeys::isModifierOnly(m_dictationShortcut) && quint32(m_dictationShortcut.keyCode) == keyCode) {
        return HotKeyAction::dictation;
    }
    if (ShortcutKeys::isModifierOnly(m_noteShortcut) && quint32(m_noteShortcut.keyCode) == keyCode) {
        return HotKeyAction::note;
    }
    return std::nullopt;
}

void GlobalHotKeyManager::cancelPendingModifierCheck() {
    m_pendingModifierCheck.stop();
    m_pendingModifierIdentifier.reset();
    m_pendingModifierKeyCode.reset();
}

void GlobalHotKeyManager::releaseActiveModifierShortcut(Release release) {
    if (!m_activeModifierIdentifier) return;
    // The state is cleared before the listener runs, so a listener that calls back into the
    // manager finds nothing active and the release is not reported twice.
    const quint32 identifier = *m_activeModifierIdentifier;
    m_activeModifierIdentifier.reset();
    m_activeModifierKeyCode.reset();
    if (m_listener) m_listener(HotKeyAction{identifier, false, release == Release::chord});
}

void GlobalHotKeyManager::handleKeyEvent(const KeyboardEvent &event) {
    if (event.kind == KeyboardEvent::Kind::modifierChanged) {
        handleModifierChange(event);
        return;
    }
    // Escape while recording, seen whether or not its hot key could be registered.
    if (m_recordingMonitorsActive && event.key.keyCode == kEscapeKeyCode) {
        report(HotKeyAction::escapeWhileRecording, true);
    }
    // An ordinary key during the hold means a chord is being typed. With Control down and C
    // following 100 ms later, the 250 ms timer is stopped and no press is reported.
    cancelPendingModifierCheck();
    // Escape leaves a held shortcut alone, so it can cancel the recording that shortcut started.
    if (event.key.keyCode == kEscapeKeyCode || !m_activeModifierIdentifier) return;
    releaseActiveModifierShortcut(Release::chord);
}

void GlobalHotKeyManager::handleModifierChange(const KeyboardEvent &event) {
    const quint32 keyCode = event.key.keyCode;
    const auto &flags = ShortcutKeys::modifierKeyFlags();
    const auto flag = flags.find(keyCode);
    if (flag == flags.end()) return;
    // Left and right keys share one flag, so this tells that some key of the pair is down, not
    // which one.
    const bool isDown = (event.key.modifierFlags & flag->second) != 0;

    bool isPress = false;
    // A key already recorded as down must be going up, whatever the flag says. With left ⇧ (56)
    // and right ⇧ (60) held, releasing 56 arrives with the shift flag still set by 60, yet 56 has
    // to leave the set.
    if (m_modifierKeyState.contains(keyCode)) {
        m_modifierKeyState.pressedKeyCodes.erase(keyCode);
    } else if (isDown) {
        m_modifierKeyState.pressedKeyCodes.insert(keyCode);
        isPress = true;
    }

    if (!isPress) {
        if (m_pendingModifierKeyCode == keyCode) cancelPendingModifierCheck();  // tapped, not held
        if (m_activeModifierKeyCode == keyCode) releaseActiveModifierShortcut(Release::keyUp);
        return;
    }

    cancelPendingModifierCheck();
    // The press was already reported, so the listener gets a release marked as a chord. The
    // joining key does not start a hold of its own.
    if (m_activeModifierKeyCode && *m_activeModifierKeyCode != keyCode) {
        releaseActiveModifierShortcut(Release::chord);  // a second modifier joined the held one
        return;
    }
    if (m_activeModifierIdentifier) return;
    // Only a modifier pressed while no other is down can start a hold. If Shift is down first and
    // then Control, letting go of Shift later does not arm Control; it must be pressed again.
    if (m_modifierKeyState.containsOtherKey(keyCode)) return;
    const auto identifier = modifierShortcutIdentifier(keyCode);
    if (!identifier) return;
    m_pendingModifierIdentifier = identifier;
    m_pendingModifierKeyCode = keyCode;
    m_pendingModifierCheck.start();
}

void GlobalHotKeyManager::checkPendingModifierShortcut() {
    if (!m_pendingModifierIdentifier || !m_pendingModifierKeyCode) return;
    const quint32 identifier = *m_pendingModifierIdentifier;
    const quint32 keyCode = *m_pendingModifierKeyCode;
    // The conditions are tested again because the key must still be down, alone and bound to the
    // same action when the timer fires.
    if (!m_modifierKeyState.contains(keyCode) || m_modifierKeyState.containsOtherKey(keyCode)) return;
    if (modifierShortcutIdentifier(keyCode) != identifier) return;
    cancelPendingModifierCheck();
    // Active state is set before the report, so a listener that unregisters the shortcuts during
    // the call also triggers the matching release.
    m_activeModifierIdentifier = identifier;
    m_activeModifierKeyCode = keyCode;
    report(identifier, true);
}

}  // namespace quillory::host
