#include "FieldWindow.h"

#include "support/Await.h"

#include <gtest/gtest.h>

namespace quillory::test {

FieldWindow::FieldWindow(const QString &title, Toolkit toolkit, const QProcessEnvironment &environment) {
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(toolkit == Toolkit::Qt ? QStringLiteral(TEXT_FIELD_WINDOW_PATH) : QStringLiteral(GTK_FIELD_WINDOW_PATH),
                    {title});
    EXPECT_TRUE(waitUntil([this] { return readOutput(), m_window != 0; }, 10'000)) << "the text field window did not show";
}

FieldWindow::~FieldWindow() { close(); }

QString FieldWindow::text() {
    readOutput();
    return m_text;
}

bool FieldWindow::isActive() {
    readOutput();
    return m_active;
}

void FieldWindow::close() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    m_process.waitForFinished(5'000);
}

void FieldWindow::readOutput() {
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("window ")) m_window = line.mid(7).toULongLong();
        if (line.startsWith("active ")) m_active = line.mid(7) == "1";
        if (line.startsWith("text ")) m_text = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
    }
    m_process.waitForReadyRead(0);
}

}  // namespace quillory::test
