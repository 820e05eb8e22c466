#include "ui/FailureView.h"

#include "ui/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

FailureView::FailureView(const QString &failure, QWidget *parent) : QWidget(parent) {
    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    QFrame *box = theme::panel(this);
    box->setProperty("tone", u"error"_s);
    box->setFixedWidth(560);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(12);
    auto *mark = new QLabel(box);
    mark->setPixmap(theme::icon(theme::Icon::error).pixmap(40, 40));
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    QLabel *title = theme::label(tr("Quillory could not start"), theme::Text::title, box);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    QLabel *text = theme::label(failure, theme::Text::body, box);
    text->setObjectName(u"failureText"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFocusPolicy(Qt::StrongFocus);
    text->setAccessibleName(tr("Start-up failure"));
    layout->addWidget(text);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch();
}

}  // namespace quillory::ui
