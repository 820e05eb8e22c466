#include "KeyboardClient.h"

#include "support/Await.h"
#include "support/wayland/ProcessGroup.h"

#include <gtest/gtest.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

QString KeyboardClient::programPath() { return QStringLiteral(WAYLAND_KEYBOARD_PATH); }

KeyboardClient::KeyboardClient(Way way, const QProcessEnvironment &environment, ProcessGroup &group) {
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!group.start(m_process, programPath(),
                     {way == Way::VirtualKeyboard ? u"virtual-keyboard"_s : u"fake-input"_s})) {
        return;
    }
    m_ready = waitForLine("ready");
    if (!m_ready) ADD_FAILURE() << "the keyboard client did not get its keyboard (see its message above)";
}

KeyboardClient::~KeyboardClient() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5'000)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

bool KeyboardClient::send(const char *command, quint32 code) {
    if (!m_ready) {
        ADD_FAILURE() << "the keyboard client is not ready";
        return false;
    }
    m_process.write(QByteArray(command) + ' ' + QByteArray::number(code) + '\n');
    if (waitForLine("ok")) return true;
    ADD_FAILURE() << "the keyboard client did not confirm: " << command << ' ' << code;
    m_ready = false;
    return false;
}

bool KeyboardClient::waitForLine(const QByteArray &expected) {
    const bool answered =
        waitUntil([this] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, 10'000);
    return answered && m_process.canReadLine() && m_process.readLine().trimmed() == expected;
}

}  // namespace quillory::test
