#pragma once

#include <QPointer>
#include <QWidget>

namespace quillory {
class AppController;
}

namespace quillory::ui {

// The library's user interface: shows the launch screen, the failure screen,
// the onboarding or the workspace, whichever the controller's state calls for,
// re-chosen on every change. Refreshes the permissions whenever the
// application becomes active again, to pick up changes made in the system's
// settings meanwhile.
class RootWidget : public QWidget {
    Q_OBJECT

public:
    explicit RootWidget(AppController &controller, QWidget *parent = nullptr);
    ~RootWidget() override;

    enum class Screen { launch, failure, onboarding, workspace };
    Screen screen() const { return m_screen; }

private:
    void update();
    void showScreen(Screen screen, QWidget *content);

    AppController &m_controller;
    Screen m_screen = Screen::launch;
    QPointer<QWidget> m_content;
};

}  // namespace quillory::ui
