#include "ui/Detached.h"

#include "base/Tasks.h"

namespace quillory::ui {

Q_LOGGING_CATEGORY(lcWindow, "quillory.window", QtInfoMsg)

void startAction(QCoro::Task<> task, const char *what) {
    runDetached(std::move(task), QString::fromUtf8(what), lcWindow);
}

}  // namespace quillory::ui
