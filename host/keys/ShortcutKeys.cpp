/*
 * Holds the key tables and the stateless conversions and rules built on them. Modifiers appear in
 * three forms: event flags, the bits of a binding, and the hot-key service's mask; fromEvent goes
 * from the first to the second and hotKeyModifierMask from the second to the third. Each table is
 * built on first use and returned by reference for the life of the program.
 */
#include "ShortcutKeys.h"

#include <algorithm>
#include <cmath>

namespace quillory::host::ShortcutKeys {

using namespace Qt::StringLiterals;

namespace {

// Keeps the low 32 bits instead of rejecting large or negative numbers: -1 becomes 4294967295, and
// a real 49.9 is cut to 49.
std::optional<quint32> unsigned32(const Value &value) {
    if (const auto integer = value.toInt()) return static_cast<quint32>(*integer);
    // Converting a real that does not fit qint64 is undefined, so NaN, infinities and anything
    // from 9.2e18 up, just under 2^63, are turned away first.
    if (const auto real = value.toReal(); real && std::isfinite(*real) && std::abs(*real) < 9.2e18) {
        return static_cast<quint32>(static_cast<qint64>(*real));
    }
    return std::nullopt;
}

}  // namespace

// Must list the same keys as modifierKeyFlags: a key found there is looked up here without a
// check.
const std::map<quint32, QString> &modifierKeyLabels() {
    static const std::map<quint32, QString> labels{
        {55, u"Left ⌘"_s}, {54, u"Right ⌘"_s}, {56, u"Left ⇧"_s}, {60, u"Right ⇧"_s},
        {58, u"Left ⌥"_s}, {61, u"Right ⌥"_s}, {59, u"Left ⌃"_s}, {62, u"Right ⌃"_s},
    };
    return labels;
}

const std::map<quint32, quint64> &modifierKeyFlags() {
    static const std::map<quint32, quint64> flags{
        {55, commandFlag}, {54, commandFlag}, {56, shiftFlag},   {60, shiftFlag},
        {58, optionFlag},  {61, optionFlag},  {59, controlFlag}, {62, controlFlag},
    };
    return flags;
}

// The codes follow no numeric order, so the position carries the meaning: 96 stands fifth and is
// F5.
const std::vector<quint32> &functionKeyCodes() {
    static const std::vector<quint32> codes{122, 120, 99,  118, 96,  97, 98, 100, 101, 109,
                                            103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    return codes;
}

const std::map<quint32, QString> &namedKeyLabels() {
    static const std::map<quint32, QString> labels = [] {
        std::map<quint32, QString> table{
            {49, u"Space"_s}, {36, u"Return"_s}, {48, u"Tab"_s}, {51, u"Delete"_s}, {117, u"Forward Delete"_s},
            {115, u"Home"_s}, {119, u"End"_s}, {116, u"Page Up"_s}, {121, u"Page Down"_s},
            {123, u"←"_s}, {124, u"→"_s}, {126, u"↑"_s}, {125, u"↓"_s},
        };
        const std::vector<quint32> &functionKeys = functionKeyCodes();
        // The label number is the index plus one, so reordering functionKeyCodes would rename the
        // keys.
        for (std::size_t i = 0; i < functionKeys.size(); ++i) table.emplace(functionKeys[i], u"F%1"_s.arg(i + 1));
        return table;
    }();
    return labels;
}

// Checks only that the fields are present and readable. Whether the result may serve as a global
// shortcut is a separate question for isSafeGlobalShortcut.
std::optional<ShortcutBinding> fromMap(const ValueMap &map) {
    const auto keyCode = unsigned32(valueAt(map, u"keyCode"_s));
    const auto modifiers = unsigned32(valueAt(map, u"modifiers"_s));
    const auto keyLabel = valueAt(map, u"keyLabel"_s).toText();
    if (!keyCode || !modifiers || !keyLabel || keyLabel->isEmpty()) return std::nullopt;
    return ShortcutBinding{int(*keyCode), int(*modifiers), *keyLabel};
}

std::optional<QString> label(const KeyEvent &event) {
    const auto &named = namedKeyLabels();
    // Named keys come first because their characters are no use as labels: a space, once trimmed,
    // would leave an empty text, which fromEvent refuses.
    if (const auto it = named.find(event.keyCode); it != named.end()) return it->second;
    if (!event.charactersIgnoringModifiers) return std::nullopt;
    return event.charactersIgnoringModifiers->trimmed().toUpper();
}

// Caps Lock, keypad and function flags are dropped, so they do not make a different binding.
std::optional<ShortcutBinding> fromEvent(const KeyEvent &event) {
    int modifiers = 0;
    if (event.modifierFlags & commandFlag) modifiers |= ShortcutBinding::command;
    if (event.modifierFlags & shiftFlag) modifiers |= ShortcutBinding::shift;
    if (event.modifierFlags & optionFlag) modifiers |= ShortcutBinding::option;
    if (event.modifierFlags & controlFlag) modifiers |= ShortcutBinding::control;
    const auto keyLabel = label(event);
    if (!keyLabel || keyLabel->isEmpty()) return std::nullopt;
    return ShortcutBinding{event.keyCode, modifiers, *keyLabel};
}

// A binding that differs only in its label therefore counts as a change, and updateMainShortcuts
// installs it anew.
bool identical(const ShortcutBinding &a, const ShortcutBinding &b) {
    return a == b && a.keyLabel == b.keyLabel;
}

// Command with option, for example, gives 0x0100 | 0x0800 = 0x0900.
quint32 hotKeyModifierMask(const ShortcutBinding &binding) {
    quint32 mask = 0;
    if (binding.modifiers & ShortcutBinding::command) mask |= 0x0100;
    if (binding.modifiers & ShortcutBinding::shift) mask |= 0x0200;
    if (binding.modifiers & ShortcutBinding::option) mask |= 0x0800;
    if (binding.modifiers & ShortcutBinding::control) mask |= 0x1000;
    return mask;
}

bool isModifierOnly(const ShortcutBinding &binding) {
    return binding.modifiers == 0 && modifierKeyLabels().contains(quint32(binding.keyCode));
}

bool isSafeGlobalShortcut(const ShortcutBinding &binding) {
    // Shift is left out on purpose of this test: ⇧A is ordinary typing and would be lost to every
    // application. ⇧F5 still passes through the function-key list, and a Shift key alone passes as
    // a modifier-only shortcut.
    if (binding.modifiers & (ShortcutBinding::command | ShortcutBinding::option | ShortcutBinding::control)) {
        return true;
    }
    if (isModifierOnly(binding)) return true;
    const auto &functionKeys = functionKeyCodes();
    return std::find(functionKeys.begin(), functionKeys.end(), quint32(binding.keyCode)) != functionKeys.end();
}

}  // namespace quillory::host::ShortcutKeys
