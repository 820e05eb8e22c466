#include "ui/Detached.h"

#include "base/Tasks.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWindow, "quillory.window", QtInfoMsg)

namespace quillory::ui {

void startAction(QCoro::Task<> task, const char *what) {
    runDetached(std::move(task), QString::fromUtf8(what), lcWindow);
}

}  // namespace quillory::ui
