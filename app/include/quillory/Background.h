#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <variant>

namespace quillory {

namespace detail {
template <typename T>
using Outcome = std::variant<std::conditional_t<std::is_void_v<T>, std::monostate, T>, std::exception_ptr>;
}  // namespace detail

// Runs `work` on a thread of `pool` and resumes the awaiting coroutine on its own
// thread with the result; a failure in `work` is rethrown there. `work` is moved
// to the worker: it must own everything it touches.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runInBackground(QThreadPool *pool, Work work) {
    using Result = std::invoke_result_t<Work>;
    QFuture<detail::Outcome<Result>> future =
        QtConcurrent::run(pool, [work = std::move(work)]() mutable -> detail::Outcome<Result> {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    return std::monostate{};
                } else {
                    return work();
                }
            } catch (...) {
                return std::current_exception();
            }
        });
    // Awaited as a QFuture<void>, then taken: awaiting the typed future would copy
    // the result, and a copy of a large or deeply nested value is costly or worse.
    QFuture<void> finished(future);
    co_await finished;
    detail::Outcome<Result> outcome = future.takeResult();
    if (auto *error = std::get_if<std::exception_ptr>(&outcome)) std::rethrow_exception(*error);
    if constexpr (!std::is_void_v<Result>) co_return std::move(std::get<0>(outcome));
}

}  // namespace quillory
