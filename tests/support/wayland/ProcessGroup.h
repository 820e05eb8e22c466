#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace quillory::test {

// The processes of one test desktop, in a process group of their own. A guard
// process, the group's leader, kills the whole group as soon as the test
// program goes away, even by a crash or SIGKILL (it waits for the end of a
// pipe that only the test program holds): a desktop never outlives its test.
class ProcessGroup {
public:
    ProcessGroup();
    // Kills whatever of the group is still running.
    ~ProcessGroup();
    ProcessGroup(const ProcessGroup &) = delete;
    ProcessGroup &operator=(const ProcessGroup &) = delete;

    pid_t id() const { return m_id; }
    bool isAlive() const { return isRunning(m_id); }
    // Whether a process of `group` still runs (zombies, which only wait to
    // be reaped by whoever inherited them, do not count).
    static bool isRunning(pid_t group);

    // Starts `process` in the group; fails the test and returns false when it cannot.
    bool start(QProcess &process, const QString &program, const QStringList &arguments);
    // Asks `process` to end (SIGTERM), and kills it when it has not within `graceMs`.
    static void stop(QProcess &process, int graceMs = 5'000);
    // Kills `process` (SIGKILL) and reaps it.
    static void kill(QProcess &process);

private:
    QProcess m_guard;
    pid_t m_id = 0;
};

}  // namespace quillory::test
