#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quillory::test {

// Openbox, a window manager that keeps the EWMH properties (_NET_ACTIVE_WINDOW,
// _NET_WM_PID…) and honours activation requests, on a test's X display. Ready
// once the constructor returns; it fails the test loudly when openbox is missing.
class OpenboxWindowManager {
public:
    explicit OpenboxWindowManager(const QString &displayName);
    ~OpenboxWindowManager();
    OpenboxWindowManager(const OpenboxWindowManager &) = delete;
    OpenboxWindowManager &operator=(const OpenboxWindowManager &) = delete;

    bool isRunning() const { return m_running; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    bool m_running = false;
};

}  // namespace quillory::test
