#include "XvfbServer.h"

#include <gtest/gtest.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

XvfbServer::XvfbServer(const QString &screen) {
    // -displayfd 1: the server picks a free display and writes its number to stdout.
    // -noreset: the server would otherwise start afresh whenever its last client
    // disconnects, taking the window manager's state and a test's grabs with it.
    m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-noreset"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s,
                               u"0"_s, screen + u"x24"_s});
    if (!m_server.waitForStarted(10'000)) {
        ADD_FAILURE() << "Xvfb could not be started (install the xvfb package): "
                      << m_server.errorString().toStdString();
        return;
    }
    QByteArray output;
    while (!output.contains('\n') && m_server.waitForReadyRead(10'000)) output += m_server.readAllStandardOutput();
    if (!output.contains('\n')) {
        ADD_FAILURE() << "Xvfb did not report its display: " << m_server.readAllStandardError().toStdString();
        return;
    }
    m_displayName = u":"_s + QString::fromLatin1(output.trimmed());
}

XvfbServer::~XvfbServer() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.terminate();
    if (!m_server.waitForFinished(5'000)) m_server.kill();
}

}  // namespace quillory::test
