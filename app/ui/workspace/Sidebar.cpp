#include "ui/workspace/Sidebar.h"

#include "controller/AppController.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

Sidebar::Sidebar(AppController &controller, QWidget *parent) : QFrame(parent), m_controller(controller) {
    setProperty("role", u"sidebar"_s);
    setFixedWidth(224);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 22, 16, 18);
    layout->setSpacing(4);
    auto *brand = new QHBoxLayout;
    brand->addWidget(theme::brandMark(30, this));
    brand->addWidget(theme::label(u"QUILLORY"_s, theme::Text::label, this), 1);
    layout->addLayout(brand);
    layout->addSpacing(22);

    const auto addItem = [this](AppSection section, theme::Icon icon) {
        auto *item = new QPushButton(theme::icon(icon), appSectionLabel(section), this);
        item->setProperty("role", u"nav"_s);
        item->setCheckable(true);
        item->setAutoExclusive(false);
        item->setCursor(Qt::PointingHandCursor);
        item->setAccessibleName(appSectionLabel(section));
        connect(item, &QPushButton::clicked, this, [this, section] {
            m_controller.setSection(section);
        });
        m_items.insert(section, item);
        return item;
    };
    layout->addWidget(addItem(AppSection::library, theme::Icon::history));
    QPushButton *notes = addItem(AppSection::notes, theme::Icon::note);
    auto *notesLayout = new QHBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 12, 0);
    notesLayout->addStretch();
    m_notesCount = theme::pill(QString(), theme::Tone::info, notes);
    m_notesCount->setObjectName(u"notesCount"_s);
    notesLayout->addWidget(m_notesCount);
    layout->addWidget(notes);
    layout->addWidget(addItem(AppSection::styles, theme::Icon::sparkle));
    layout->addStretch();

    QFrame *box = theme::panel(this);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 12, 14, 12);
    auto *boxTitle = new QHBoxLayout;
    auto *shield = new QLabel(box);
    shield->setPixmap(theme::icon(theme::Icon::shield).pixmap(16, 16));
    boxTitle->addWidget(shield);
    boxTitle->addWidget(theme::label(tr("LOCAL WORKSPACE"), theme::Text::label, box), 1);
    boxLayout->addLayout(boxTitle);
    boxLayout->addWidget(
        theme::label(tr("Audio, transcripts, and cleanup history stay on this computer."), theme::Text::caption, box));
    layout->addWidget(box);
    layout->addSpacing(8);
    layout->addWidget(addItem(AppSection::settings, theme::Icon::settings));

    connect(&m_controller, &AppController::changed, this, &Sidebar::update);
    update();
}

void Sidebar::update() {
    for (auto item = m_items.cbegin(); item != m_items.cend(); ++item) {
        item.value()->setChecked(item.key() == m_controller.section());
    }
    const qsizetype notes = m_controller.entriesFor(CaptureKind::note).size();
    m_notesCount->setText(QString::number(notes));
    m_notesCount->setVisible(notes > 0);
}

}  // namespace quillory::ui
