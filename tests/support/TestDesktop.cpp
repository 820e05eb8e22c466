#include "TestDesktop.h"

namespace quillory::test {

namespace {
TestDesktop *runningDesktop = nullptr;
}

TestDesktop::TestDesktop(const QString &screen) : m_server(screen) {
    if (!m_server.displayName().isEmpty()) {
        m_windowManager = std::make_unique<OpenboxWindowManager>(m_server.displayName());
    }
    runningDesktop = this;
}

TestDesktop::~TestDesktop() {
    runningDesktop = nullptr;
    m_windowManager.reset();
}

bool TestDesktop::isReady() const { return m_windowManager && m_windowManager->isRunning(); }

TestDesktop *TestDesktop::instance() { return runningDesktop; }

}  // namespace quillory::test
