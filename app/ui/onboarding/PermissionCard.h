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

// One thing the onboarding checks (the microphone, the recognizer's model,
// typing into other windows): what it is for, whether it is there, and the
// button that checks again or opens the sound settings.
class PermissionCard : public QFrame {
    Q_OBJECT

public:
    struct Content {
        theme::Icon icon;
        QString title;
        QString description;
        QString missing;  // what to do while it is not there
        QString label;    // "REQUIRED", ...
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
    QLabel *m_description;
    QLabel *m_label;
    QPushButton *m_button;
};

}  // namespace quillory::ui
