#include "ui/history/EntryActions.h"

#include "controller/AppController.h"
#include "ui/Detached.h"
#include "ui/Theme.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

// A question with Cancel and one red action; anything but the action is Cancel.
QMessageBox *confirmation(const QString &title, const QString &text, const QString &action, QWidget *parent) {
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setText(u"<b>%1</b>"_s.arg(title.toHtmlEscaped()));
    box->setInformativeText(text);
    box->setIcon(QMessageBox::Warning);
    QPushButton *cancel = box->addButton(u"Cancel"_s, QMessageBox::RejectRole);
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
        auto *box = new QMessageBox(QMessageBox::Warning, u"Audio not found"_s, u"<b>Audio not found</b>"_s,
                                    QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setInformativeText(u"The audio clip of this capture is no longer on this computer:\n"_s +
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
        confirmation(u"Delete this capture?"_s,
                     u"Its transcript, cleaned text, and retained audio clip will be permanently removed."_s,
                     u"Delete"_s, parent);
    QObject::connect(box, &QMessageBox::buttonClicked, &controller, [&controller, box, entry](QAbstractButton *button) {
        if (box->buttonRole(button) == QMessageBox::AcceptRole) {
            startAction(controller.deleteEntry(entry), "Deleting a capture failed:");
        }
    });
    box->open();
}

void confirmClearHistory(AppController &controller, QWidget *parent) {
    QMessageBox *box = confirmation(u"Delete all local history?"_s,
                                    u"This permanently deletes %1 records and all retained audio clips. This cannot "
                                    u"be undone."_s.arg(controller.entries().size()),
                                    u"Delete everything"_s, parent);
    QObject::connect(box, &QMessageBox::buttonClicked, &controller, [&controller, box](QAbstractButton *button) {
        if (box->buttonRole(button) == QMessageBox::AcceptRole) {
            startAction(controller.clearHistory(), "Clearing the history failed:");
        }
    });
    box->open();
}

}  // namespace quillory::ui
