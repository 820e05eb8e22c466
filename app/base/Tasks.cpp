#include "Tasks.h"

#include "channel/Errors.h"

namespace quillory {

QCoro::Task<> runDetached(QCoro::Task<> task, QString what, const QLoggingCategory &(*category)()) {
    try {
        co_await std::move(task);
    } catch (const std::exception &) {
        qCInfo(category).noquote() << what << describeException(std::current_exception());
    }
}

}  // namespace quillory
