#include "Completion.h"

#include <qcoro/qcorosignal.h>

namespace quillory {

void Completion::finish(std::exception_ptr failure) {
    if (m_done) return;
    m_failure = failure;
    m_done = true;
    Q_EMIT finished();
}

QCoro::Task<> Completion::wait() {
    if (!m_done) co_await qCoro(this, &Completion::finished);
    if (m_failure) std::rethrow_exception(m_failure);
}

}  // namespace quillory
