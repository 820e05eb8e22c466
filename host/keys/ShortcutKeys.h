#pragma once

#include "channel/ShortcutBinding.h"
#include "keys/KeyEvent.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quillory::host {

// The host's knowledge of shortcut keys, over the shared `ShortcutBinding`
// record: reading the channel's map form, building a binding from a key event
// while the user records a shortcut, the modifier mask of the hot-key service,
// and the rule that decides which combinations may be global shortcuts. With no
// modifiers and one of the eight modifier keys as its key, a binding is a
// modifier-only shortcut that fires when that key is held alone.
namespace ShortcutKeys {

// The channel's map form: "keyCode" and "modifiers" numbers and a non-empty
// "keyLabel" text; nothing otherwise.
std::optional<ShortcutBinding> fromMap(const ValueMap &map);

// The binding a key-down event makes while the user records a shortcut.
std::optional<ShortcutBinding> fromEvent(const KeyEvent &event);
// The named key's label, else the event's characters trimmed and upper-cased.
std::optional<QString> label(const KeyEvent &event);

// All three fields equal: the host tells bindings apart by their labels too.
bool identical(const ShortcutBinding &a, const ShortcutBinding &b);

// The hot-key service's modifier mask: command 0x0100, shift 0x0200, option
// 0x0800, control 0x1000.
quint32 hotKeyModifierMask(const ShortcutBinding &binding);
bool isModifierOnly(const ShortcutBinding &binding);
bool isSafeGlobalShortcut(const ShortcutBinding &binding);

// The eight modifier keys, their labels and their event flags.
const std::map<quint32, QString> &modifierKeyLabels();
const std::map<quint32, quint64> &modifierKeyFlags();
// F1 to F20, in that order.
const std::vector<quint32> &functionKeyCodes();
// Labels of the named keys (Space, Return, arrows, F-keys...).
const std::map<quint32, QString> &namedKeyLabels();

}  // namespace ShortcutKeys

}  // namespace quillory::host
