#include "ui/workspace/PageHeader.h"

#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillory::ui {

PageHeader::PageHeader(const QString &label, const QString &title, QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(theme::label(label, theme::Text::label, this));
    texts->addWidget(theme::label(title, theme::Text::pageTitle, this));
    m_subtitle = theme::label(QString(), theme::Text::secondary, this);
    m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    texts->addWidget(m_subtitle);
    layout->addLayout(texts, 1);
    m_controls = new QHBoxLayout;
    m_controls->setSpacing(10);
    layout->addLayout(m_controls);
    layout->setAlignment(m_controls, Qt::AlignBottom);
}

void PageHeader::setSubtitle(const QString &subtitle) { m_subtitle->setText(subtitle); }

void PageHeader::addControl(QWidget *control) { m_controls->addWidget(control); }

}  // namespace quillory::ui
