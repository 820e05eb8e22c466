#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quillory::host {

// Gives the library the chance to release everything before the program ends,
// and never more than the safety net's time: the first quit request asks the
// library and waits; repeated requests change nothing; the library's answer or
// the time-out, whichever comes first, lets the program end.
class TerminationHandshake : public QObject {
    Q_OBJECT
public:
    // Asks the library to prepare; calls `done` when it has answered.
    using Prepare = std::function<void(std::function<void()> done)>;

    static constexpr std::chrono::milliseconds defaultTimeout{std::chrono::seconds(15)};

    explicit TerminationHandshake(Prepare prepare, std::chrono::milliseconds timeout = defaultTimeout,
                                  QObject *parent = nullptr);

    // True when the program may end now; otherwise `ready` follows once.
    bool requestTermination();
    bool isInProgress() const { return m_inProgress; }
    bool isReady() const { return m_ready; }

Q_SIGNALS:
    void ready();

private:
    void finish();

    Prepare m_prepare;
    QTimer m_timeout;
    bool m_inProgress = false;
    bool m_ready = false;
};

}  // namespace quillory::host
