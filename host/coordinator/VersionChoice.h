#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

namespace quillory::host {

// The user's pick in the version chooser: the completion pipeline waits for
// it, the keys 1, 2 and Escape give it. One wait at a time.
class VersionChoice {
public:
    enum class Pick {
        original,
        cleaned,
        cancelled,
        // The program tears the capture down: the wait ends without a pick.
        abandoned,
    };

    VersionChoice() = default;
    VersionChoice(const VersionChoice &) = delete;
    VersionChoice &operator=(const VersionChoice &) = delete;
    // A wait still pending ends `abandoned`.
    ~VersionChoice();

    // Waits for the pick; a wait already pending ends `abandoned`.
    QCoro::Task<Pick> next();
    bool isPending() const { return bool(m_pending); }
    // Ends the pending wait with `pick`; nothing when none is pending.
    void give(Pick pick);

    struct Pending;

private:
    std::shared_ptr<Pending> m_pending;
};

}  // namespace quillory::host
