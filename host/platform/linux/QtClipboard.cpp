#include "platform/linux/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillory::host {

bool QtClipboard::setText(const QString &text, Selection selection) {
    // Without a window system (a command-line run) there is no clipboard to write.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    const QClipboard::Mode mode = selection == Selection::primary ? QClipboard::Selection : QClipboard::Clipboard;
    clipboard->setText(text, mode);
    return mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

}  // namespace quillory::host
