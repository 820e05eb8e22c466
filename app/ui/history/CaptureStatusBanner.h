#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

namespace quillory {
class AppController;
}

namespace quillory::ui {

// What the capture in progress is doing, tinted by its phase; hidden while idle.
class CaptureStatusBanner : public QFrame {
    Q_OBJECT

public:
    explicit CaptureStatusBanner(AppController &controller, QWidget *parent = nullptr);

    void update();
    QLabel *text() const { return m_text; }
    QLabel *hint() const { return m_hint; }

private:
    AppController &m_controller;
    QProgressBar *m_spinner;
    QLabel *m_icon;
    QLabel *m_text;
    QLabel *m_hint;
};

}  // namespace quillory::ui
