#include "ui/workspace/WorkspaceView.h"

#include "controller/AppController.h"
#include "ui/history/HistoryPage.h"
#include "ui/settings/SettingsPage.h"
#include "ui/styles/StylesPage.h"
#include "ui/workspace/Sidebar.h"

#include <QHBoxLayout>
#include <QStackedWidget>

namespace quillory::ui {

WorkspaceView::WorkspaceView(AppController &controller, QWidget *parent) : QWidget(parent), m_controller(controller) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_sidebar = new Sidebar(controller, this);
    layout->addWidget(m_sidebar);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    connect(&m_controller, &AppController::changed, this, &WorkspaceView::update);
    update();
}

QWidget *WorkspaceView::currentPage() const { return m_stack->currentWidget(); }

void WorkspaceView::update() {
    const AppSection section = m_controller.section();
    QWidget *page = m_pages.value(section);
    if (!page) {
        switch (section) {
        case AppSection::library: page = new HistoryPage(m_controller, std::nullopt, m_stack); break;
        case AppSection::notes: page = new HistoryPage(m_controller, CaptureKind::note, m_stack); break;
        case AppSection::styles: page = new StylesPage(m_controller, m_stack); break;
        case AppSection::settings: page = new SettingsPage(m_controller, m_stack); break;
        }
        m_pages.insert(section, page);
        m_stack->addWidget(page);
    }
    if (m_stack->currentWidget() != page) m_stack->setCurrentWidget(page);
}

}  // namespace quillory::ui
