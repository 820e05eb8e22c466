#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillory::test {

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error) {
    try {
        *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<> capture(QCoro::Task<> task, std::exception_ptr *error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}
}  // namespace detail

// Runs the event loop until the task finishes and returns its result or
// rethrows its failure. (QCoro::waitFor alone never returns from a task that
// throws.) Tests only: application code never blocks on a task.
template <typename T>
T await(QCoro::Task<T> &&task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::capture(std::move(task), &error));
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor(detail::capture(std::move(task), &result, &error));
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}

// The display text of the task's failure, or "(no failure)".
template <typename T>
QString failureOf(QCoro::Task<T> &&task) {
    try {
        await(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(no failure)");
}

// The E that `action` throws, for a test to look at; the test fails when the
// action throws nothing or another kind of failure.
template <typename E, typename Action>
std::optional<E> thrown(Action &&action) {
    try {
        std::forward<Action>(action)();
    } catch (const E &error) {
        return error;
    } catch (const std::exception &other) {
        ADD_FAILURE() << "threw another failure: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "threw nothing";
    return std::nullopt;
}

// Lets queued events run, e.g. channel deliveries.
void processEvents();

}  // namespace quillory::test

namespace quillory::test {

// Runs the event loop until `condition` holds; false after `timeoutMs`.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20'000);

}  // namespace quillory::test
