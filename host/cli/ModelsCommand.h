#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quillory::host {

// `quillory models list [--json] | download ID | remove ID`: the model store
// from the terminal, on the same files the window uses. Returns the exit code.
QCoro::Task<int> runModelsCommand(QStringList arguments);

}  // namespace quillory::host
