#include "channel/Wording.h"

#include <QCoreApplication>

namespace quillory::wording {

namespace {

QString translated(const char *text) { return QCoreApplication::translate("quillory::wording", text); }

// The keys at these positions (macOS virtual key codes) are labelled otherwise on a PC keyboard.
constexpr int backspaceKeyCode = 51;
constexpr int forwardDeleteKeyCode = 117;

}  // namespace

QString modifierName(ShortcutBinding::Modifier modifier) {
    switch (modifier) {
    case ShortcutBinding::command: return translated(QT_TRANSLATE_NOOP("quillory::wording", "Ctrl"));
    case ShortcutBinding::shift: return translated(QT_TRANSLATE_NOOP("quillory::wording", "Shift"));
    case ShortcutBinding::option: return translated(QT_TRANSLATE_NOOP("quillory::wording", "Alt"));
    case ShortcutBinding::control: return translated(QT_TRANSLATE_NOOP("quillory::wording", "Super"));
    }
    return {};
}

QString keyName(int keyCode, const QString &storedLabel) {
    if (keyCode == backspaceKeyCode && storedLabel == u"Delete") {
        return translated(QT_TRANSLATE_NOOP("quillory::wording", "Backspace"));
    }
    if (keyCode == forwardDeleteKeyCode && storedLabel == u"Forward Delete") {
        return translated(QT_TRANSLATE_NOOP("quillory::wording", "Delete"));
    }
    QString name = storedLabel;
    name.replace(u'⌘', modifierName(ShortcutBinding::command));
    name.replace(u'⇧', modifierName(ShortcutBinding::shift));
    name.replace(u'⌥', modifierName(ShortcutBinding::option));
    name.replace(u'⌃', modifierName(ShortcutBinding::control));
    return name;
}

QStringList keyCaps(const ShortcutBinding &binding) {
    QStringList caps;
    for (const ShortcutBinding::Modifier modifier :
         {ShortcutBinding::control, ShortcutBinding::command, ShortcutBinding::option, ShortcutBinding::shift}) {
        if (binding.modifiers & modifier) caps << modifierName(modifier);
    }
    caps << keyName(binding.keyCode, binding.keyLabel);
    return caps;
}

QString shortcutName(const ShortcutBinding &binding) { return keyCaps(binding).join(u'+'); }

QString pasteShortcut() {
    return shortcutName(ShortcutBinding{9, ShortcutBinding::command, QStringLiteral("V")});
}

QString systemRecognizerName() { return QStringLiteral("PocketSphinx"); }

QString systemRecognizerPackage() { return QStringLiteral("pocketsphinx-en-us"); }

}  // namespace quillory::wording
