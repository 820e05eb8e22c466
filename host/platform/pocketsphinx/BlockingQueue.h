#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace quillory::host {

// A first-in, first-out hand-over between threads: any thread pushes, one
// worker pops, waiting while it is empty. After `close` the worker drains what
// is left and then gets nothing.
template <typename T>
class BlockingQueue {
public:
    void push(T item) {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed) return;
            m_items.push_back(std::move(item));
        }
        m_ready.notify_one();
    }

    // The oldest item; nothing once the queue is closed and empty.
    std::optional<T> pop() {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_closed || !m_items.empty(); });
        if (m_items.empty()) return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }

    // Later pushes are dropped; `discardPending` also drops what is waiting.
    void close(bool discardPending) {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            if (discardPending) m_items.clear();
        }
        m_ready.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<T> m_items;
    bool m_closed = false;
};

}  // namespace quillory::host
