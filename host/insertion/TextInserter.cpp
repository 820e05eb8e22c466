#include "TextInserter.h"

#include "TerminalPasteChords.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <qcoro/qcorotimer.h>

namespace quillory::host {

namespace {

// False when another client took the selection back at once, or there is no clipboard.
bool putOnClipboard(const QString &text, QClipboard::Mode mode) {
    // Without a window system (a command-line run) there is no clipboard to write.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text, mode);
    return mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

}  // namespace

TextInserter::TextInserter(Workspace &workspace, SyntheticKeyboard &keyboard, QObject *parent)
    : QObject(parent), m_workspace(workspace), m_keyboard(keyboard) {}

QCoro::Task<bool> TextInserter::waitForActivation(RunningApplication application, QString text,
                                                  QDeadlineTimer deadline) {
    const QPointer<TextInserter> self(this);
    while (!m_workspace.isActive(application) && !m_workspace.isTerminated(application) && !deadline.hasExpired()) {
        co_await QCoro::sleepFor(pollInterval);
        if (!self) co_return false;
    }
    co_await QCoro::sleepFor(settlingDelay);
    if (!self) co_return false;
    if (m_workspace.isActive(application)) co_return pasteWithKeyboard(text);
    putOnClipboard(text, QClipboard::Clipboard);
    co_return false;
}

bool TextInserter::copyToClipboard(const QString &text) { return putOnClipboard(text, QClipboard::Clipboard); }

bool TextInserter::pasteWithKeyboard(const QString &text) {
    if (!putOnClipboard(text, QClipboard::Clipboard)) return false;
    if (!m_keyboard.isAvailable()) return false;
    const auto front = m_workspace.frontmostApplication();
    const PasteChord chord = front ? TerminalPasteChords::chordFor(*front) : PasteChord::controlV;
    if (chord == PasteChord::shiftInsertPrimary && !putOnClipboard(text, QClipboard::Selection)) return false;
    return m_keyboard.postChord(TerminalPasteChords::keysymsOf(chord));
}

}  // namespace quillory::host
