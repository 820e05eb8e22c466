#pragma once

#include "channel/ShortcutBinding.h"

#include <QString>
#include <QStringList>

namespace quillory::wording {

// The words a user reads for things both deliverables name. Stored and sent
// values keep their own form (a shortcut's label "Left ⌘", the recognizer id
// "apple-speech"); these are only how they are shown on Linux.

// A modifier as the keyboard maps it here: ⌘ Ctrl, ⇧ Shift, ⌥ Alt, ⌃ Super.
QString modifierName(ShortcutBinding::Modifier modifier);
// A stored key label as the user reads it: the modifier symbols in it by their
// names ("Left ⌘" is "Left Ctrl"), and the key a Mac calls Delete (at the
// position of Backspace) and Forward Delete by their PC names.
QString keyName(int keyCode, const QString &storedLabel);
// One cap per modifier (Super, Ctrl, Alt, Shift, in that order) and the key.
QStringList keyCaps(const ShortcutBinding &binding);
// The caps joined with "+": "Ctrl+Shift+X", "Left Ctrl".
QString shortcutName(const ShortcutBinding &binding);
// The keys that paste the clipboard in most applications.
QString pasteShortcut();

// The recognizer that is there without a download, and the Debian package that
// holds its English model.
QString systemRecognizerName();
QString systemRecognizerPackage();

}  // namespace quillory::wording
