#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quillory::host {

// `quillory clean [--style ID] [--model ID | --model-file PATH] [TEXT | -]`:
// prints TEXT (or standard input) rewritten by a local cleanup model, and the
// token statistics on standard error. Returns the exit code.
QCoro::Task<int> runCleanCommand(QStringList arguments);

}  // namespace quillory::host
