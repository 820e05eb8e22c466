#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quillory::host {

// `quillory help [COMMAND]`: the commands, or one command's usage and options.
QCoro::Task<int> runHelpCommand(QStringList arguments);

}  // namespace quillory::host
