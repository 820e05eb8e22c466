#include "ui/history/CaptureStatusBanner.h"

#include "controller/AppController.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace quillory::ui {

CaptureStatusBanner::CaptureStatusBanner(AppController &controller, QWidget *parent)
    : QFrame(parent), m_controller(controller) {
    setProperty("role", u"banner"_s);
    setObjectName(u"captureBanner"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    m_spinner = new QProgressBar(this);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(36);
    layout->addWidget(m_spinner);
    m_icon = new QLabel(this);
    layout->addWidget(m_icon);
    m_text = theme::label(QString(), theme::Text::body, this);
    m_text->setObjectName(u"captureBannerText"_s);
    layout->addWidget(m_text, 1);
    m_hint = theme::label(QString(), theme::Text::caption, this);
    m_hint->setObjectName(u"captureBannerHint"_s);
    m_hint->setWordWrap(false);
    layout->addWidget(m_hint);
    update();
}

void CaptureStatusBanner::update() {
    using protocol::CapturePhase;
    const CapturePhase phase = m_controller.phase();
    setVisible(phase != CapturePhase::idle);
    if (phase == CapturePhase::idle) return;
    const bool failed = phase == CapturePhase::error || phase == CapturePhase::permissionRequired;
    const QString tone = failed ? u"error"_s : phase == CapturePhase::complete ? u"accent"_s : u"info"_s;
    if (property("tone").toString() != tone) {
        setProperty("tone", tone);
        style()->unpolish(this);
        style()->polish(this);
    }
    const bool spinning = m_controller.isBusy() && phase != CapturePhase::complete;
    m_spinner->setVisible(spinning);
    m_icon->setVisible(!spinning);
    const theme::Icon icon = failed ? theme::Icon::error
                             : phase == CapturePhase::noSpeech ? theme::Icon::info
                                                               : theme::Icon::check;
    m_icon->setPixmap(theme::icon(icon).pixmap(20, 20));

    const bool recording = m_controller.recordingActive().value_or(phase == CapturePhase::recording);
    const QString live = m_controller.liveTranscript();
    m_text->setText(!live.isEmpty() && recording ? live : m_controller.statusMessage());

    m_hint->setVisible(m_controller.isRecording());
    if (m_controller.heldShortcut()) {
        const AppSettings &settings = m_controller.settings();
        const ShortcutBinding &binding = m_controller.activeCaptureKind() == CaptureKind::note
                                             ? settings.noteShortcut
                                             : settings.dictationShortcut;
        m_hint->setText(tr("Release %1 to finish").arg(binding.displayName()));
    } else {
        m_hint->setText(tr("Use Stop to finish"));
    }
}

}  // namespace quillory::ui
