#include "ui/settings/SettingRows.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

QFrame *settingsSection(const QString &title, const QString &description, QVBoxLayout **rows, QWidget *parent) {
    QFrame *box = theme::panel(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(22, 18, 22, 10);
    layout->setSpacing(4);
    layout->addWidget(theme::label(title, theme::Text::sectionTitle, box));
    layout->addWidget(theme::label(description, theme::Text::secondary, box));
    layout->addSpacing(8);
    layout->addWidget(theme::divider(box));
    *rows = new QVBoxLayout;
    (*rows)->setSpacing(0);
    layout->addLayout(*rows);
    box->setAccessibleName(title);
    return box;
}

void addRow(QVBoxLayout *rows, QWidget *row) {
    if (rows->count() > 0) {
        QFrame *line = theme::divider(row->parentWidget());
        line->setContentsMargins(44, 0, 0, 0);
        auto *indent = new QHBoxLayout;
        indent->setContentsMargins(44, 0, 0, 0);
        indent->addWidget(line);
        rows->addLayout(indent);
    }
    rows->addWidget(row);
}

QWidget *settingRow(const RowContent &content, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(14);
    auto *mark = new QLabel(row);
    mark->setPixmap(theme::icon(content.icon).pixmap(22, 22));
    mark->setFixedWidth(30);
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(theme::label(content.title, theme::Text::bold, row));
    if (content.titleSuffix) {
        content.titleSuffix->setParent(row);
        titleRow->addWidget(content.titleSuffix);
    }
    titleRow->addStretch();
    texts->addLayout(titleRow);
    QLabel *detail = theme::label(content.detail, content.detailIsError ? theme::Text::error : theme::Text::secondary, row);
    detail->setObjectName(u"detail"_s);
    detail->setTextFormat(Qt::PlainText);
    detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * (content.detail.count(u'\n') + 2) + 4);
    texts->addWidget(detail);
    if (content.below) {
        content.below->setParent(row);
        texts->addWidget(content.below);
    }
    layout->addLayout(texts, 1);
    if (content.trailing) {
        content.trailing->setParent(row);
        layout->addWidget(content.trailing, 0, Qt::AlignVCenter);
    }
    row->setAccessibleName(content.title);
    return row;
}

QPushButton *rowButton(const QString &label, std::function<void()> action, bool destructive, QWidget *parent) {
    auto *button = new QPushButton(label, parent);
    theme::setButtonKind(button, destructive ? theme::Button::destructive : theme::Button::outlined);
    button->setEnabled(bool(action));
    if (action) QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    return button;
}

QWidget *permissionTrailing(protocol::PermissionStatus status, const QString &buttonLabel, std::function<void()> action,
                            QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *mark = new QLabel(box);
    const bool granted = status == protocol::PermissionStatus::authorized;
    mark->setPixmap(theme::icon(granted ? theme::Icon::check : theme::Icon::warning).pixmap(18, 18));
    layout->addWidget(mark);
    QLabel *text = theme::label(granted ? QCoreApplication::translate("quillory::ui::SettingRows", "Ready")
                                        : QCoreApplication::translate("quillory::ui::SettingRows", "Needs attention"),
                                granted ? theme::Text::secondary : theme::Text::error, box);
    text->setWordWrap(false);
    layout->addWidget(text);
    if (!granted) layout->addWidget(rowButton(buttonLabel, std::move(action), false, box));
    return box;
}

}  // namespace quillory::ui
