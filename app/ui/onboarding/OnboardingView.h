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
class RecognizerStep;

// The four steps before the workspace: welcome, what Quillory needs on this
// computer, the choice of recognizer, ready with the real shortcuts. Every two
// seconds on the second step it checks the permissions again, so that the
// cards follow a microphone plugged in or a package installed meanwhile.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingView(AppController &controller, QWidget *parent = nullptr);

    enum Step { welcome, checks, recognizer, ready };
    static constexpr int stepCount = 4;

    int step() const { return m_step; }
    RecognizerStep *recognizerStep() const { return m_recognizer; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildWelcome();
    QWidget *buildChecks();
    QWidget *buildReady();
    void goTo(int step);
    void advance();
    void update();
    void focusFirstAction();

    AppController &m_controller;
    int m_step = 0;
    QTimer m_refresh;
    QList<QFrame *> m_stepBars;
    QStackedWidget *m_pages;
    QList<PermissionCard *> m_cards;
    QWidget *m_hint = nullptr;
    RecognizerStep *m_recognizer = nullptr;
    QLabel *m_recognizerHint = nullptr;
    QWidget *m_dictationKeys = nullptr;  // holds the key caps of the shortcut
    QWidget *m_noteKeys = nullptr;
    QLabel *m_styleLine = nullptr;
    QLabel *m_styleCaption = nullptr;
    QString m_chosenRecognizer;  // the usable recognizer last seen selected
    QPushButton *m_back;
    QPushButton *m_primary;
};

}  // namespace quillory::ui
