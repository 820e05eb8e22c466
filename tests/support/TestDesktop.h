#pragma once

#include "support/OpenboxWindowManager.h"
#include "support/XvfbServer.h"

#include <QString>

namespace quillory::test {

// A private X desktop for one test program: Xvfb with openbox on it. The
// program's main starts it before the application object, which then talks to
// it through $DISPLAY.
class TestDesktop {
public:
    explicit TestDesktop(const QString &screen = QStringLiteral("800x600"));
    ~TestDesktop();
    TestDesktop(const TestDesktop &) = delete;
    TestDesktop &operator=(const TestDesktop &) = delete;

    QString displayName() const { return m_server.displayName(); }
    bool isReady() const;

    // The running program's desktop; null before main started it.
    static TestDesktop *instance();

private:
    XvfbServer m_server;
    std::unique_ptr<OpenboxWindowManager> m_windowManager;
};

}  // namespace quillory::test
