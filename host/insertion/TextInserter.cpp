#include "TextInserter.h"

#include "TerminalPasteChords.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

namespace quillory::host {

using Selection = Clipboard::Selection;

TextInserter::TextInserter(Workspace &workspace, SyntheticKeyboard &keyboard, Clipboard &clipboard, QObject *parent)
    : QObject(parent), m_workspace(workspace), m_keyboard(keyboard), m_clipboard(clipboard) {}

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
    copyToClipboard(text);
    co_return false;
}

InsertedText TextInserter::textFor(const QString &text, const std::optional<RunningApplication> &application) {
    const bool terminal = application && TerminalPasteChords::isTerminal(*application);
    return InsertedText::prepare(text, terminal ? InsertedText::Destination::terminal : InsertedText::Destination::field);
}

bool TextInserter::copyToClipboard(const QString &text) {
    return m_clipboard.setText(textFor(text, std::nullopt).text, Selection::clipboard);
}

bool TextInserter::pasteWithKeyboard(const QString &text) {
    const auto front = m_workspace.frontmostApplication();
    const QString inserted = textFor(text, front).text;
    if (!m_clipboard.setText(inserted, Selection::clipboard)) return false;
    if (!m_keyboard.isAvailable()) return false;
    const PasteChord chord = front ? TerminalPasteChords::chordFor(*front) : PasteChord::controlV;
    if (chord == PasteChord::shiftInsertPrimary && !m_clipboard.setText(inserted, Selection::primary)) return false;
    return m_keyboard.postChord(TerminalPasteChords::keysymsOf(chord));
}

}  // namespace quillory::host
