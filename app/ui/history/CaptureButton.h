#pragma once

#include "channel/CaptureKind.h"

#include <QPushButton>

namespace quillory {
class AppController;
}

namespace quillory::ui {

// Starts a capture of one kind from the window, or stops the one running.
class CaptureButton : public QPushButton {
    Q_OBJECT

public:
    CaptureButton(AppController &controller, CaptureKind kind, bool compact, bool prominent, QWidget *parent = nullptr);

    // Re-reads the controller's capture state.
    void update();

private:
    AppController &m_controller;
    CaptureKind m_kind;
    bool m_prominent;
};

}  // namespace quillory::ui
