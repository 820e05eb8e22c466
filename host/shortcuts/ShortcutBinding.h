#pragma once

#include "core/Value.h"
#include "shortcuts/KeyEvent.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quillory::host {

// The host's record of a global shortcut: a macOS virtual key code (a key
// position), the modifier bits (1 command, 2 shift, 4 option, 8 control) and
// the key's label. With no modifiers and one of the eight modifier keys as its
// key, it is a modifier-only shortcut that fires when that key is held alone.
struct ShortcutBinding {
    enum Modifier : quint32 { command = 1, shift = 2, option = 4, control = 8 };

    quint32 keyCode = 0;
    quint32 modifiers = 0;
    QString keyLabel;

    static ShortcutBinding defaultDictation() { return {55, 0, QStringLiteral("Left ⌘")}; }
    static ShortcutBinding defaultNote() { return {7, command | shift, QStringLiteral("X")}; }

    // The channel's map form: "keyCode" and "modifiers" numbers (taken as
    // unsigned 32-bit) and a non-empty "keyLabel" text; nothing otherwise.
    static std::optional<ShortcutBinding> fromMap(const ValueMap &map);
    ValueMap toMap() const;

    // The binding a key-down event makes while the user records a shortcut.
    static std::optional<ShortcutBinding> fromEvent(const KeyEvent &event);
    // The named key's label, else the event's characters trimmed and upper-cased.
    static std::optional<QString> label(const KeyEvent &event);

    QString displayName() const;
    // The mask of the classic hot-key service: cmdKey, shiftKey, optionKey, controlKey.
    quint32 carbonModifiers() const;
    bool isModifierOnly() const;
    bool isSafeGlobalShortcut() const;

    // The eight modifier keys, their labels and their event flags.
    static const std::map<quint32, QString> &modifierKeyLabels();
    static const std::map<quint32, quint64> &modifierKeyFlags();
    // F1 to F20, in that order.
    static const std::vector<quint32> &functionKeyCodes();
    // Labels of the named keys (Space, Return, arrows, F-keys...).
    static const std::map<quint32, QString> &namedKeyLabels();

    friend bool operator==(const ShortcutBinding &, const ShortcutBinding &) = default;
};

}  // namespace quillory::host
