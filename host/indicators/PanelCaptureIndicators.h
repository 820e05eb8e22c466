#pragma once

#include "platform/CaptureIndicators.h"

#include <memory>

namespace quillory::host {

class DictationIndicator;
class TranscriptVersionOverlay;

// The capture's indicators as two floating panels of this program's own: the
// recording badge and the version chooser, each on the screen that holds the
// point it is given.
class PanelCaptureIndicators final : public CaptureIndicators {
public:
    PanelCaptureIndicators();
    ~PanelCaptureIndicators() override;

    void showRecording(std::optional<QPoint> near, const QString &title, const QString &detail) override;
    void setRecordingTexts(const QString &title, const QString &detail) override;
    void hideRecording() override;
    void showVersionChooser(const QString &original, const QString &cleaned, std::optional<QPoint> near) override;
    void hideVersionChooser() override;

    // The panels, for tests and screenshots.
    DictationIndicator &badge() { return *m_badge; }
    TranscriptVersionOverlay &chooser() { return *m_chooser; }

private:
    std::unique_ptr<DictationIndicator> m_badge;
    std::unique_ptr<TranscriptVersionOverlay> m_chooser;
};

}  // namespace quillory::host
