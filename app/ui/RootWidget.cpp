#include "ui/RootWidget.h"

#include "controller/AppController.h"
#include "ui/Detached.h"
#include "ui/FailureView.h"
#include "ui/LaunchView.h"
#include "ui/Theme.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/workspace/WorkspaceView.h"

#include <QGuiApplication>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

RootWidget::RootWidget(AppController &controller, QWidget *parent) : QWidget(parent), m_controller(controller) {
    setObjectName(u"quilloryRoot"_s);
    setWindowTitle(u"Quillory"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(theme::styleSheet());
    setMinimumSize(980, 680);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_controller, &AppController::changed, this, &RootWidget::update);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_controller.isInitialized() && !m_controller.terminating()) {
            startAction(m_controller.refreshPermissions(), "Refreshing the permissions failed:");
        }
    });
    m_screen = Screen::workspace;  // anything but launch, so that the first update builds it
    m_content = nullptr;
    showScreen(Screen::launch, new LaunchView(this));
    update();
}

RootWidget::~RootWidget() = default;

void RootWidget::update() {
    if (!m_controller.isInitialized()) {
        if (m_screen != Screen::launch) showScreen(Screen::launch, new LaunchView(this));
    } else if (const std::optional<QString> failure = m_controller.initializationError()) {
        if (m_screen != Screen::failure) showScreen(Screen::failure, new FailureView(*failure, this));
    } else if (m_controller.onboardingComplete()) {
        if (m_screen != Screen::workspace) showScreen(Screen::workspace, new WorkspaceView(m_controller, this));
    } else if (m_screen != Screen::onboarding) {
        showScreen(Screen::onboarding, new OnboardingView(m_controller, this));
    }
}

void RootWidget::showScreen(Screen screen, QWidget *content) {
    static const char *const names[] = {"launch", "failure", "onboarding", "workspace"};
    qCDebug(lcWindow, "Showing the %s screen", names[int(screen)]);
    m_screen = screen;
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    layout()->addWidget(content);
    content->show();
}

}  // namespace quillory::ui
