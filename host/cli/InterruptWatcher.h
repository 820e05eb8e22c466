#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace quillory::host {

// Turns Ctrl+C (SIGINT) into a Qt signal on the event loop, through a pipe the
// signal handler writes to. One instance at a time.
class InterruptWatcher : public QObject {
    Q_OBJECT

public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;

Q_SIGNALS:
    void interrupted();

private:
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace quillory::host
