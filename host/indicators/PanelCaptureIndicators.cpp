/*
 * Passes each capture request on to one of two panels, first turning the optional point into a
 * screen when a panel is to be shown.
 */
#include "indicators/PanelCaptureIndicators.h"

#include "indicators/DictationIndicator.h"
#include "indicators/TranscriptVersionOverlay.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillory::host {

namespace {

QScreen *screenAt(std::optional<QPoint> point) {
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!point) return primary;
    for (QScreen *screen : QGuiApplication::screens()) {
        // The desktop reports physical pixels; screens know their own scale.
        const QRect geometry = screen->geometry();
        // The size is scaled but the origin is not: a 1920x1080 screen at (1920, 0) with ratio 2
        // covers physical x from 1920 to 5759, so the point (5000, 100) lies on it.
        const QRect physical(geometry.topLeft(), geometry.size() * screen->devicePixelRatio());
        if (physical.contains(*point)) return screen;
    }
    // A point outside all screens gets the primary one, which is null when there is no screen.
    return primary;
}

}  // namespace

PanelCaptureIndicators::PanelCaptureIndicators()
    : m_badge(std::make_unique<DictationIndicator>()), m_chooser(std::make_unique<TranscriptVersionOverlay>()) {}

// Defined here, where both panel types are complete, because unique_ptr needs that to delete them.
PanelCaptureIndicators::~PanelCaptureIndicators() = default;

void PanelCaptureIndicators::showRecording(std::optional<QPoint> near, const QString &title, const QString &detail) {
    m_badge->show(screenAt(near), title, detail);
}

void PanelCaptureIndicators::setRecordingTexts(const QString &title, const QString &detail) {
    m_badge->setTexts(title, detail);
}

void PanelCaptureIndicators::hideRecording() { m_badge->hide(); }

void PanelCaptureIndicators::showVersionChooser(const QString &original, const QString &cleaned,
                                                std::optional<QPoint> near) {
    m_chooser->show(original, cleaned, screenAt(near));
}

void PanelCaptureIndicators::hideVersionChooser() { m_chooser->hide(); }

}  // namespace quillory::host
