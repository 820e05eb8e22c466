#pragma once

#include "channel/PermissionStatus.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace quillory {
class AppController;
}

namespace quillory::ui {

// One permission of the onboarding: what it is for, whether it is granted, and
// the button that asks for it or opens the system's settings.
class PermissionCard : public QFrame {
    Q_OBJECT

public:
    struct Content {
        theme::Icon icon;
        QString title;
        QString description;
        QString label;  // "REQUIRED", ...
        QString type;   // "microphone", "speech", "accessibility"
    };
    PermissionCard(AppController &controller, Content content, QWidget *parent = nullptr);

    void setStatus(protocol::PermissionStatus status);
    QPushButton *button() const { return m_button; }

private:
    AppController &m_controller;
    Content m_content;
    protocol::PermissionStatus m_status = protocol::PermissionStatus::unknown;
    QLabel *m_mark;
    QLabel *m_label;
    QPushButton *m_button;
};

}  // namespace quillory::ui
