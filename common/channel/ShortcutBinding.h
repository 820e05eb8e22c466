#pragma once

#include "channel/Value.h"

#include <QStringList>

#include <cstddef>
#include <optional>

namespace quillory {

// A global shortcut, as the library stores it and both sides carry it on the
// channel: a macOS virtual key code (a key position), the modifier bits
// (1 Command, 2 Shift, 4 Option, 8 Control) and the label of the main key. The
// host's key tables and safety rule over it live in host/keys/ShortcutKeys.
struct ShortcutBinding {
    enum Modifier : int { command = 1, shift = 2, option = 4, control = 8 };

    int keyCode = 0;
    int modifiers = 0;
    QString keyLabel;

    static ShortcutBinding defaultDictation() { return {55, 0, QStringLiteral("Left ⌘")}; }
    static ShortcutBinding defaultNote() { return {7, command | shift, QStringLiteral("X")}; }

    // The binding in `map`, or `fallback` unless "keyCode" and "modifiers" are
    // integers and "keyLabel" is a non-empty text.
    static ShortcutBinding fromMap(const ValueMap &map, const ShortcutBinding &fallback);
    // The same rule without a fallback.
    static std::optional<ShortcutBinding> tryFromMap(const ValueMap &map);
    ValueMap toMap() const;

    // What the user reads for the binding (channel/Wording): one cap per
    // modifier and the key, "Ctrl", "Shift", "X"; joined, "Ctrl+Shift+X".
    QStringList keyCaps() const;
    QString displayName() const;

    // The label is presentation only: bindings are equal when key and modifiers are.
    friend bool operator==(const ShortcutBinding &a, const ShortcutBinding &b) {
        return a.keyCode == b.keyCode && a.modifiers == b.modifiers;
    }
};

std::size_t qHash(const ShortcutBinding &binding, std::size_t seed = 0) noexcept;

}  // namespace quillory

template <>
struct std::hash<quillory::ShortcutBinding> {
    std::size_t operator()(const quillory::ShortcutBinding &binding) const noexcept {
        return quillory::qHash(binding);
    }
};
