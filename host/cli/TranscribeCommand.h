#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quillory::host {

// `quillory transcribe FILE [--model ID | --model-file PATH] [--language en|zh|auto]`:
// prints the transcript of a sound file. Returns the exit code.
QCoro::Task<int> runTranscribeCommand(QStringList arguments);

}  // namespace quillory::host
