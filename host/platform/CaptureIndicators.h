#pragma once

#include <QPoint>
#include <QString>

#include <optional>

namespace quillory::host {

// What a capture shows on the desktop: the badge that says the microphone is
// live (and then that the text is being polished), and the chooser between the
// original transcript and the cleaned text. Neither takes the focus nor a click
// from the application the user works in.
class CaptureIndicators {
public:
    virtual ~CaptureIndicators() = default;

    // `near` is a point of the window the capture is for, in the desktop's
    // physical pixels: the panel goes on that point's screen, else on the
    // primary one.
    virtual void showRecording(std::optional<QPoint> near, const QString &title, const QString &detail) = 0;
    // Changes the badge's two lines; it stays up if it is up.
    virtual void setRecordingTexts(const QString &title, const QString &detail) = 0;
    virtual void hideRecording() = 0;

    virtual void showVersionChooser(const QString &original, const QString &cleaned, std::optional<QPoint> near) = 0;
    virtual void hideVersionChooser() = 0;
};

}  // namespace quillory::host
