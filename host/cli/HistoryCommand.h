#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quillory::host {

// `quillory history list [--kind dictation|note] [--search TEXT] [--json]`,
// `quillory history show ID` and `quillory history delete ID`: the capture history
// from the terminal, on the same database the window uses (older databases are
// upgraded as the window would). Returns the exit code.
QCoro::Task<int> runHistoryCommand(QStringList arguments);

}  // namespace quillory::host
