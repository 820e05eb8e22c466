#pragma once

#include <QLoggingCategory>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

namespace quillory {

// Runs a task nobody awaits: its failure goes to `category`'s log with `what`
// in front, never further.
QCoro::Task<> runDetached(QCoro::Task<> task, QString what, const QLoggingCategory &(*category)());

// Awaits both tasks (already running side by side); the first failure wins.
inline QCoro::Task<> awaitBoth(QCoro::Task<> first, QCoro::Task<> second) {
    std::exception_ptr failure;
    try {
        co_await std::move(first);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await std::move(second);
    if (failure) std::rethrow_exception(failure);
}

// Awaits a task that is already running, keeping its value or the first failure.
template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, T *value, std::exception_ptr *failure) {
    try {
        *value = co_await std::move(task);
    } catch (...) {
        if (!*failure) *failure = std::current_exception();
    }
}

}  // namespace quillory
