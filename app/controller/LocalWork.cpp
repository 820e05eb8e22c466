#include "LocalWork.h"

#include "channel/Errors.h"
#include "channel/NativeProtocol.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcController)

namespace quillory {

QCoro::Task<ValueMap> answerLocalWork(QCoro::Task<ValueMap> work, QString what) {
    QString failure;
    try {
        co_return co_await std::move(work);
    } catch (const std::exception &) {
        failure = describeException(std::current_exception());
    }
    qCWarning(lcController).noquote() << what + failure;
    co_return protocol::LocalWorkReply::failure(failure);
}

}  // namespace quillory
