#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace quillory::host {

// One finished recording: its transcript (empty when nothing was recognized,
// always for a local-model recording), the audio file, its length and start.
struct SpeechRecording {
    QString transcript;
    QString audioPath;
    qint64 durationMilliseconds = 0;
    QDateTime startedAt;
};

}  // namespace quillory::host
