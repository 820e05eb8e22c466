/*
 * Turns a pick made by a plain call into the result of an awaited task: next() suspends on a
 * shared slot, which give() fills before it resumes the waiter inside its own call.
 */
#include "coordinator/VersionChoice.h"

#include <coroutine>
#include <utility>

namespace quillory::host {

struct VersionChoice::Pending {
    std::optional<Pick> pick;
    std::coroutine_handle<> waiter;
};

namespace {

struct PickAwaiter {
    std::shared_ptr<VersionChoice::Pending> pending;

    bool await_ready() const noexcept { return pending->pick.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
    VersionChoice::Pick await_resume() const { return *pending->pick; }
};

}  // namespace

VersionChoice::~VersionChoice() { give(Pick::abandoned); }

QCoro::Task<VersionChoice::Pick> VersionChoice::next() {
    give(Pick::abandoned);
    auto pending = std::make_shared<Pending>();
    m_pending = pending;
    // Only the pending answer is touched after resuming: the choice may be gone by then.
    PickAwaiter awaiter{std::move(pending)};
    co_return co_await awaiter;
}

void VersionChoice::give(Pick pick) {
    // Emptied before resuming, since the waiter may start a new wait or destroy this object; from
    // here on only the local pointer is used.
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    if (!pending) return;
    pending->pick = pick;
    if (const auto waiter = std::exchange(pending->waiter, nullptr)) waiter.resume();
}

}  // namespace quillory::host
