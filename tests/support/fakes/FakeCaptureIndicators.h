#pragma once

#include "platform/CaptureIndicators.h"

namespace quillory::host {

// Shows nothing; keeps what each panel would show and where.
class FakeCaptureIndicators : public CaptureIndicators {
public:
    struct Badge {
        bool visible = false;
        QString title;
        QString detail;
        std::optional<QPoint> near;
    };
    struct Chooser {
        bool visible = false;
        QString original;
        QString cleaned;
        std::optional<QPoint> near;
    };

    Badge recording;
    Chooser chooser;

    void showRecording(std::optional<QPoint> near, const QString &title, const QString &detail) override {
        recording = {true, title, detail, near};
    }
    void setRecordingTexts(const QString &title, const QString &detail) override {
        recording.title = title;
        recording.detail = detail;
    }
    void hideRecording() override { recording.visible = false; }
    void showVersionChooser(const QString &original, const QString &cleaned, std::optional<QPoint> near) override {
        chooser = {true, original, cleaned, near};
    }
    void hideVersionChooser() override { chooser.visible = false; }
};

}  // namespace quillory::host
