#include "ShortcutBinding.h"

#include <algorithm>
#include <cmath>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

std::optional<quint32> unsigned32(const Value &value) {
    if (const auto integer = value.toInt()) return static_cast<quint32>(*integer);
    if (const auto real = value.toReal(); real && std::isfinite(*real) && std::abs(*real) < 9.2e18) {
        return static_cast<quint32>(static_cast<qint64>(*real));
    }
    return std::nullopt;
}

}  // namespace

const std::map<quint32, QString> &ShortcutBinding::modifierKeyLabels() {
    static const std::map<quint32, QString> labels{
        {55, u"Left ⌘"_s}, {54, u"Right ⌘"_s}, {56, u"Left ⇧"_s}, {60, u"Right ⇧"_s},
        {58, u"Left ⌥"_s}, {61, u"Right ⌥"_s}, {59, u"Left ⌃"_s}, {62, u"Right ⌃"_s},
    };
    return labels;
}

const std::map<quint32, quint64> &ShortcutBinding::modifierKeyFlags() {
    static const std::map<quint32, quint64> flags{
        {55, commandFlag}, {54, commandFlag}, {56, shiftFlag},   {60, shiftFlag},
        {58, optionFlag},  {61, optionFlag},  {59, controlFlag}, {62, controlFlag},
    };
    return flags;
}

const std::vector<quint32> &ShortcutBinding::functionKeyCodes() {
    static const std::vector<quint32> codes{122, 120, 99,  118, 96,  97, 98, 100, 101, 109,
                                            103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    return codes;
}

const std::map<quint32, QString> &ShortcutBinding::namedKeyLabels() {
    static const std::map<quint32, QString> labels = [] {
        std::map<quint32, QString> table{
            {49, u"Space"_s}, {36, u"Return"_s}, {48, u"Tab"_s}, {51, u"Delete"_s}, {117, u"Forward Delete"_s},
            {115, u"Home"_s}, {119, u"End"_s}, {116, u"Page Up"_s}, {121, u"Page Down"_s},
            {123, u"←"_s}, {124, u"→"_s}, {126, u"↑"_s}, {125, u"↓"_s},
        };
        const std::vector<quint32> &functionKeys = functionKeyCodes();
        for (std::size_t i = 0; i < functionKeys.size(); ++i) table.emplace(functionKeys[i], u"F%1"_s.arg(i + 1));
        return table;
    }();
    return labels;
}

std::optional<ShortcutBinding> ShortcutBinding::fromMap(const ValueMap &map) {
    const auto keyCode = unsigned32(valueAt(map, u"keyCode"_s));
    const auto modifiers = unsigned32(valueAt(map, u"modifiers"_s));
    const auto keyLabel = valueAt(map, u"keyLabel"_s).toText();
    if (!keyCode || !modifiers || !keyLabel || keyLabel->isEmpty()) return std::nullopt;
    return ShortcutBinding{*keyCode, *modifiers, *keyLabel};
}

ValueMap ShortcutBinding::toMap() const {
    return {{u"keyCode"_s, qint64(keyCode)}, {u"modifiers"_s, qint64(modifiers)}, {u"keyLabel"_s, keyLabel}};
}

std::optional<QString> ShortcutBinding::label(const KeyEvent &event) {
    const auto &named = namedKeyLabels();
    if (const auto it = named.find(event.keyCode); it != named.end()) return it->second;
    if (!event.charactersIgnoringModifiers) return std::nullopt;
    return event.charactersIgnoringModifiers->trimmed().toUpper();
}

std::optional<ShortcutBinding> ShortcutBinding::fromEvent(const KeyEvent &event) {
    quint32 modifiers = 0;
    if (event.modifierFlags & commandFlag) modifiers |= command;
    if (event.modifierFlags & shiftFlag) modifiers |= shift;
    if (event.modifierFlags & optionFlag) modifiers |= option;
    if (event.modifierFlags & controlFlag) modifiers |= control;
    const auto keyLabel = label(event);
    if (!keyLabel || keyLabel->isEmpty()) return std::nullopt;
    return ShortcutBinding{event.keyCode, modifiers, *keyLabel};
}

QString ShortcutBinding::displayName() const {
    QString name;
    if (modifiers & control) name += u"⌃"_s;
    if (modifiers & option) name += u"⌥"_s;
    if (modifiers & shift) name += u"⇧"_s;
    if (modifiers & command) name += u"⌘"_s;
    return name + keyLabel;
}

quint32 ShortcutBinding::carbonModifiers() const {
    quint32 mask = 0;
    if (modifiers & command) mask |= 0x0100;
    if (modifiers & shift) mask |= 0x0200;
    if (modifiers & option) mask |= 0x0800;
    if (modifiers & control) mask |= 0x1000;
    return mask;
}

bool ShortcutBinding::isModifierOnly() const {
    return modifiers == 0 && modifierKeyLabels().contains(keyCode);
}

bool ShortcutBinding::isSafeGlobalShortcut() const {
    if (modifiers & (command | option | control)) return true;
    if (isModifierOnly()) return true;
    const auto &functionKeys = functionKeyCodes();
    return std::find(functionKeys.begin(), functionKeys.end(), keyCode) != functionKeys.end();
}

}  // namespace quillory::host
