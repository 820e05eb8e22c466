#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <exception>

namespace quillory {

// A one-shot outcome that any number of coroutines can wait for: an operation
// in progress that later callers join instead of starting again. Keep it in a
// shared_ptr while waiting, so that it outlives its owner's interest.
class Completion : public QObject {
    Q_OBJECT

public:
    bool isDone() const { return m_done; }
    // Resumes every waiter; a failure is rethrown to each of them.
    void finish(std::exception_ptr failure = nullptr);
    QCoro::Task<> wait();

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
    std::exception_ptr m_failure;
};

}  // namespace quillory
