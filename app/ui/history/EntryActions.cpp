#include "ui/history/EntryActions.h"

#include "controller/AppController.h"
#include "ui/Detached.h"
#include "ui/Theme.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

// The dialogs' texts, one translation context.
class EntryActionTexts {
    Q_DECLARE_TR_FUNCTIONS(EntryActions)
};

// A question with Cancel and one red action; anything but the action is Cancel.
QMessageBox *confirmation(const QString &title, const QString &text, const QString &action, QWidget *parent) {
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setText(u"<b>%1</b>"_s.arg(title.toHtmlEscaped()));
    box->setInformativeText(text);
    box->setIcon(QMessageBox::Warning);
    QPushButton *cancel = box->addButton(EntryActionTexts::tr("Cancel"), QMessageBox::RejectRole);
    QPushButton *confirm = box->addButton(action, QMessageBox::AcceptRole);
    theme::setButtonKind(confirm, theme::Button::destructiveFilled);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

}  // namespace

void playEntryAudio(AppController &controller, const HistoryEntry &entry, QWidget *parent) {
    if (!entry.audioPath) return;
    if (!QFileInfo::exists(*entry.audioPath)) {
        const QString title = EntryActionTexts::tr("Audio not found");
        auto *box = new QMessageBox(QMessageBox::Warning, title, u"<b>%1</b>"_s.arg(title.toHtmlEscaped()),
                                    QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setInformativeText(
            EntryActionTexts::tr("The audio clip of this capture is no longer on this computer:") + u'\n' +
            *entry.audioPath);
        box->open();
        return;
    }
    startAction(controller.playAudio(entry), "Playing a capture's audio failed:");
}

void copyEntryText(const HistoryEntry &entry) {
    const QString text = !entry.finalText.isEmpty() ? entry.finalText : entry.rawTranscript;
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void confirmDeleteEntry(AppController &controller, const HistoryEntry &entry, QWidget *parent) {
    QMessageBox *box =
        confirmation(EntryActionTexts::tr("Delete this capture?"),
                     EntryActionTexts::tr("Its transcript, cleaned text, and retained audio clip will be permanently "
                                          "removed."),
                     EntryActionTexts::tr("Delete"), parent);
    QObject::connect(box, &QMessageBox::buttonClicked, &controller, [&controller, box, entry](QAbstractButton *button) {
        if (box->buttonRole(button) == QMessageBox::AcceptRole) {
            startAction(controller.deleteEntry(entry), "Deleting a capture failed:");
        }
    });
    box->open();
}

void confirmClearHistory(AppController &controller, QWidget *parent) {
    QMessageBox *box = confirmation(
        EntryActionTexts::tr("Delete all local history?"),
        EntryActionTexts::tr("This permanently deletes %1 records and all retained audio clips. This cannot be undone.")
            .arg(controller.entries().size()),
        EntryActionTexts::tr("Delete everything"), parent);
    QObject::connect(box, &QMessageBox::buttonClicked, &controller, [&controller, box](QAbstractButton *button) {
        if (box->buttonRole(button) == QMessageBox::AcceptRole) {
            startAction(controller.clearHistory(), "Clearing the history failed:");
        }
    });
    box->open();
}

}  // namespace quillory::ui
