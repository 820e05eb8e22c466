#pragma once

#include <QLoggingCategory>
#include <QString>

#include <qcoro/qcorotask.h>

namespace quillory::ui {

// The window's log ("quillory.window"); at debug level it follows the screens
// and the onboarding's steps.
Q_DECLARE_LOGGING_CATEGORY(lcWindow)

// Starts a controller action from a click without awaiting it; a failure goes to
// the window's log, as the screens show none for these actions.
void startAction(QCoro::Task<> task, const char *what);

}  // namespace quillory::ui
