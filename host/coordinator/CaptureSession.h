#pragma once

#include "channel/CaptureKind.h"
#include "coordinator/CaptureConfiguration.h"
#include "platform/Workspace.h"

#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace quillory::host {

// How long a capture's steps took, in whole milliseconds.
struct CaptureTimings {
    using Clock = std::chrono::steady_clock;

    // When the transcription began: at the stop, or when the recorder ended by itself.
    std::optional<Clock::time_point> transcriptionStartedAt;
    qint64 transcriptionMs = 0;
    qint64 cleanupMs = 0;

    // Ends the transcription step, if it began.
    void endTranscription();

    // Milliseconds since `start`, halves rounded away from zero.
    static qint64 millisecondsSince(Clock::time_point start);
};

// One capture from its start to its report.
struct CaptureSession {
    // Tells the recorder's results for this recording from those of an earlier one.
    QUuid id = QUuid::createUuid();
    CaptureKind kind = CaptureKind::dictation;
    // The application in front when a dictation started (never this program):
    // the text goes there.
    std::optional<RunningApplication> target;
    // The configuration when the recording started. The capture keeps its
    // transcription model, language and on-device rule; the cleanup reads the
    // style, prompt and model in force when it begins, the delivery the
    // automatic paste in force then.
    CaptureConfiguration configuration;
    CaptureTimings timings;
};

// "850ms" under a second, else seconds with two decimals: "1.23s".
QString formatTiming(qint64 milliseconds);

}  // namespace quillory::host
