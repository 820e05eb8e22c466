#pragma once

#include <qcoro/qcorotask.h>

#include <utility>

namespace quillory::test {

// Runs the event loop until the task finishes and returns its result (or
// rethrows its failure). Tests only: application code never blocks on a task.
template <typename T>
T await(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
}

// Lets queued events run, e.g. channel deliveries.
void processEvents();

}  // namespace quillory::test
