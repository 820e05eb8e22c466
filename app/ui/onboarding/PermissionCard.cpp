#include "ui/onboarding/PermissionCard.h"

#include "ui/PermissionAction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

PermissionCard::PermissionCard(AppController &controller, Content content, QWidget *parent)
    : QFrame(parent), m_controller(controller), m_content(std::move(content)) {
    setProperty("role", u"panel"_s);
    setObjectName(u"permission-"_s + m_content.type);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *tile = new QLabel(this);
    tile->setPixmap(theme::icon(m_content.icon).pixmap(28, 28));
    top->addWidget(tile);
    top->addStretch();
    m_mark = new QLabel(this);
    top->addWidget(m_mark);
    layout->addLayout(top);
    layout->addWidget(theme::label(m_content.title, theme::Text::sectionTitle, this));
    m_description = theme::label(m_content.description, theme::Text::secondary, this);
    m_description->setObjectName(u"description"_s);
    layout->addWidget(m_description, 1);
    m_label = theme::label(m_content.label.toUpper(), theme::Text::label, this);
    layout->addWidget(m_label);
    m_button = new QPushButton(this);
    theme::setButtonKind(m_button, theme::Button::outlined);
    m_button->setAccessibleDescription(m_content.title);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this,
            [this] { permissionAction(m_controller, m_content.type, m_status); });
}

void PermissionCard::setStatus(protocol::PermissionStatus status) {
    m_status = status;
    const bool granted = status == protocol::PermissionStatus::authorized;
    m_mark->setPixmap(granted ? theme::icon(theme::Icon::check).pixmap(22, 22) : QPixmap());
    m_mark->setText(granted ? QString() : u"○"_s);
    m_mark->setAccessibleName(granted ? tr("Ready") : tr("Missing"));
    m_description->setText(granted || m_content.missing.isEmpty() ? m_content.description : m_content.missing);
    m_button->setText(granted ? tr("Ready") : permissionActionLabel(m_content.type, status));
    m_button->setEnabled(!granted);
    m_button->setAccessibleName(m_button->text() + u" "_s + m_content.title);
    setProperty("tone", granted ? u"accent"_s : QString());
    m_label->setProperty("tone", granted ? u"accent"_s : QString());
    for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(m_label)}) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

}  // namespace quillory::ui
