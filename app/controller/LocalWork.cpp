#include "LocalWork.h"

#include "channel/Errors.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcController)

namespace quillory {

QString logLocalWorkFailure(const QString &what) {
    const QString failure = describeException(std::current_exception());
    qCWarning(lcController).noquote() << what + failure;
    return failure;
}

}  // namespace quillory
