#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillory::ui {

// Starts a controller action from a click without awaiting it; a failure goes to
// the window's log, as the screens show none for these actions.
void startAction(QCoro::Task<> task, const char *what);

}  // namespace quillory::ui
