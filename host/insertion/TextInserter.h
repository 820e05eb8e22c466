#pragma once

#include "insertion/InsertedText.h"
#include "platform/Clipboard.h"
#include "platform/SyntheticKeyboard.h"
#include "platform/Workspace.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace quillory::host {

// Types a finished dictation into another application the way a user would:
// the text goes to the clipboard and the paste keys are pressed, once the
// application has really come to the front. After every attempt the text stays
// on the clipboard (this program keeps serving it). What is pasted or copied
// is the text as InsertedText prepares it for the application.
class TextInserter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollInterval{50};
    static constexpr std::chrono::milliseconds settlingDelay{120};
    // How long callers give an application to come to the front after asking it to.
    static constexpr std::chrono::milliseconds activationTimeout{650};

    // All three must outlive the inserter.
    TextInserter(Workspace &workspace, SyntheticKeyboard &keyboard, Clipboard &clipboard, QObject *parent = nullptr);

    // Whether text can be inserted at all: a desktop to ask and keys to post.
    bool isAvailable() const { return m_workspace.isAvailable() && m_keyboard.isAvailable(); }

    // Waits until the application is in front, gone, or the deadline has
    // passed; after the settling delay pastes the text if the application is
    // in front, else leaves it on the clipboard. True when the paste keys were
    // posted.
    QCoro::Task<bool> waitForActivation(RunningApplication application, QString text, QDeadlineTimer deadline);
    // Puts the text on the clipboard and presses the paste keys for the
    // application in front; true when the keys were posted.
    bool pasteWithKeyboard(const QString &text);
    // Leaves the text on the clipboard for the user to paste; false without a clipboard.
    bool copyToClipboard(const QString &text);

    // The text as it goes into the application (nothing: onto the clipboard).
    static InsertedText textFor(const QString &text, const std::optional<RunningApplication> &application);

private:
    Workspace &m_workspace;
    SyntheticKeyboard &m_keyboard;
    Clipboard &m_clipboard;
};

}  // namespace quillory::host
