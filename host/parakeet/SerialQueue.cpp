#include "parakeet/SerialQueue.h"

#include <qcoro/qcorosignal.h>

namespace quillory::host {

QCoro::Task<SerialQueue::Turn> SerialQueue::next() {
    std::shared_ptr<State> state = m_state;
    if (state->busy) {
        auto waiter = std::make_shared<Waiter>();
        state->waiting.push_back(waiter);
        co_await qCoro(waiter.get(), &Waiter::granted);
    }
    state->busy = true;
    co_return Turn(std::move(state));
}

void SerialQueue::State::release() {
    if (waiting.empty()) {
        busy = false;
        return;
    }
    // Stays busy: the turn passes straight to the first waiter.
    const std::shared_ptr<Waiter> waiter = waiting.front();
    waiting.pop_front();
    QMetaObject::invokeMethod(waiter.get(), [waiter] { Q_EMIT waiter->granted(); }, Qt::QueuedConnection);
}

}  // namespace quillory::host
