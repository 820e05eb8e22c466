#include "ui/LaunchView.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

LaunchView::LaunchView(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(theme::brandMark(56, this), 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    layout->addWidget(theme::label(tr("Opening your private voice workspace…"), theme::Text::body, this), 0,
                      Qt::AlignHCenter);
    layout->addSpacing(14);
    auto *busy = new QProgressBar(this);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(180);
    busy->setAccessibleName(tr("Opening Quillory"));
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    layout->addStretch();
}

}  // namespace quillory::ui
