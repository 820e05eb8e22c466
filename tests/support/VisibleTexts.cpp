#include "VisibleTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>

namespace quillory::test {

namespace {

void addItemTexts(const QAbstractItemModel *model, QStringList *texts) {
    if (!model) return;
    constexpr int lastRole = Qt::UserRole + 64;  // the views' own roles sit just above UserRole
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        for (int role = 0; role <= lastRole; ++role) {
            const QVariant value = model->data(index, role);
            if (value.typeId() == QMetaType::QString) *texts << value.toString();
        }
    }
}

void addTextsOf(const QWidget *widget, QStringList *texts) {
    *texts << widget->windowTitle() << widget->toolTip() << widget->accessibleName()
           << widget->accessibleDescription() << widget->whatsThis();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) *texts << label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) *texts << button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) *texts << edit->placeholderText();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget)) {
        *texts << edit->placeholderText() << edit->toPlainText();
    }
    if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
        for (int item = 0; item < box->count(); ++item) *texts << box->itemText(item);
    }
    if (const auto *box = qobject_cast<const QMessageBox *>(widget)) {
        *texts << box->text() << box->informativeText() << box->detailedText();
    }
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget)) addItemTexts(view->model(), texts);
    if (const auto *menu = qobject_cast<const QMenu *>(widget)) *texts << menuTexts(menu);
}

}  // namespace

QStringList visibleTexts(const QWidget *root) {
    QStringList texts;
    addTextsOf(root, &texts);
    for (const QWidget *child : root->findChildren<QWidget *>()) addTextsOf(child, &texts);
    texts.removeAll(QString());
    return texts;
}

QStringList menuTexts(const QMenu *menu) {
    QStringList texts{menu->title()};
    for (const QAction *action : menu->actions()) {
        texts << action->text() << action->toolTip();
        if (const auto *submenu = action->menu<QMenu *>()) texts << menuTexts(submenu);
    }
    texts.removeAll(QString());
    return texts;
}

}  // namespace quillory::test
