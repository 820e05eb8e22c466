#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

namespace quillory::host {

// One operation waiting in a SerialQueue; woken (through the event loop, never
// inside the releasing call) when its turn comes.
class SerialQueueWaiter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void granted();
};

// Lets asynchronous operations run one at a time, in the order they asked: an
// operation holds its Turn from its first step to its last, across every
// co_await, and the next one starts once that Turn is gone.
class SerialQueue {
public:
    class Turn;

    // Completes when every earlier Turn has been released.
    QCoro::Task<Turn> next();

private:
    using Waiter = SerialQueueWaiter;
    struct State {
        bool busy = false;
        std::deque<std::shared_ptr<Waiter>> waiting;
        void release();
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class SerialQueue::Turn {
public:
    Turn(Turn &&other) noexcept = default;
    Turn &operator=(Turn &&other) noexcept {
        if (this != &other) {
            if (m_state) m_state->release();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~Turn() {
        if (m_state) m_state->release();
    }

private:
    friend class SerialQueue;
    explicit Turn(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

}  // namespace quillory::host
