#include "ProcessGroup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

bool ProcessGroup::isRunning(pid_t group) {
    if (group <= 0) return false;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!entry.front().isDigit() || !stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid pgrp …"; the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toInt() == group) return true;
    }
    return false;
}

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

void ProcessGroup::kill(QProcess &process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5'000);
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
