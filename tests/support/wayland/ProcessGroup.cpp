#include "ProcessGroup.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

ProcessGroup::ProcessGroup() {
    // `read` returns at the end of its input: when the test program closes the
    // pipe, or when the kernel closes it because the program died.
    m_guard.setChildProcessModifier([] { setpgid(0, 0); });
    m_guard.setProcessChannelMode(QProcess::ForwardedChannels);
    m_guard.start(u"/bin/sh"_s, {u"-c"_s, u"read -r _; kill -KILL 0"_s});
    if (!m_guard.waitForStarted(10'000)) {
        ADD_FAILURE() << "the process group's guard could not be started: " << m_guard.errorString().toStdString();
        return;
    }
    m_id = static_cast<pid_t>(m_guard.processId());
}

ProcessGroup::~ProcessGroup() {
    if (m_guard.state() == QProcess::NotRunning) return;
    m_guard.closeWriteChannel();
    if (!m_guard.waitForFinished(10'000)) ::kill(-m_id, SIGKILL);
    // The group is gone once no member is left to signal.
    QElapsedTimer waited;
    waited.start();
    while (isAlive() && waited.elapsed() < 10'000) QThread::msleep(10);
}

bool ProcessGroup::isAlive() const { return m_id > 0 && (::kill(-m_id, 0) == 0 || errno == EPERM); }

bool ProcessGroup::start(QProcess &process, const QString &program, const QStringList &arguments) {
    const pid_t group = m_id;
    // A process that cannot join the group must not run outside its guard.
    process.setChildProcessModifier([group] {
        if (setpgid(0, group) != 0) _exit(127);
    });
    process.start(program, arguments);
    if (!process.waitForStarted(10'000)) {
        ADD_FAILURE() << program.toStdString() << " could not be started: " << process.errorString().toStdString();
        return false;
    }
    return true;
}

void ProcessGroup::stop(QProcess &process, int graceMs) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5'000);
    }
}

}  // namespace quillory::test
