#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace quillory {
class AppController;
}

namespace quillory::ui {

class PermissionCard;

// The three steps before the workspace: welcome, the permissions, ready. Every
// two seconds on the permissions step it refreshes them, so that the cards
// follow the answers given in the system's dialogs.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingView(AppController &controller, QWidget *parent = nullptr);

    int step() const { return m_step; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *backButton() const { return m_back; }

private:
    QWidget *buildWelcome();
    QWidget *buildPermissions();
    QWidget *buildReady();
    void goTo(int step);
    void advance();
    void update();

    AppController &m_controller;
    int m_step = 0;
    QTimer m_refresh;
    QList<QFrame *> m_stepBars;
    QStackedWidget *m_pages;
    QList<PermissionCard *> m_cards;
    QWidget *m_hint = nullptr;
    QLabel *m_styleLine = nullptr;
    QPushButton *m_back;
    QPushButton *m_primary;
};

}  // namespace quillory::ui
