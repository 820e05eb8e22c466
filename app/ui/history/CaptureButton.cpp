#include "ui/history/CaptureButton.h"

#include "controller/AppController.h"
#include "ui/Detached.h"
#include "ui/Theme.h"

using namespace Qt::StringLiterals;

namespace quillory::ui {

CaptureButton::CaptureButton(AppController &controller, CaptureKind kind, bool compact, bool prominent,
                             QWidget *parent)
    : QPushButton(parent), m_controller(controller), m_kind(kind), m_prominent(prominent) {
    setMinimumSize(compact ? 112 : 150, 44);
    setObjectName(kind == CaptureKind::note ? u"captureNote"_s : u"captureDictation"_s);
    connect(this, &QPushButton::clicked, this,
            [this] { startAction(m_controller.toggleCapture(m_kind), "Starting a capture failed:"); });
    update();
}

void CaptureButton::update() {
    const bool stopForm = m_controller.isRecording() && m_controller.activeCaptureKind() == m_kind;
    if (stopForm) {
        setText(tr("Stop"));
        setIcon(theme::icon(theme::Icon::stop));
    } else if (m_kind == CaptureKind::note) {
        setText(tr("New note"));
        setIcon(theme::icon(theme::Icon::note));
    } else {
        setText(tr("Dictate"));
        setIcon(theme::icon(theme::Icon::microphone));
    }
    setEnabled(!m_controller.isBusy() || stopForm);
    const bool filled = m_kind == CaptureKind::dictation || m_prominent || stopForm;
    const QString kind = filled ? u"filled"_s : u"outlined"_s;
    if (property("kind").toString() != kind) theme::setButtonKind(this, filled ? theme::Button::filled : theme::Button::outlined);
}

}  // namespace quillory::ui
