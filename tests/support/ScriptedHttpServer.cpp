#include "ScriptedHttpServer.h"

#include <QTcpSocket>

namespace quillory::test {

using namespace Qt::StringLiterals;

ScriptedHttpServer::ScriptedHttpServer(Script script) : m_script(std::move(script)) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString ScriptedHttpServer::endpoint() const {
    return u"http://127.0.0.1:"_s + QString::number(m_server.serverPort());
}

void ScriptedHttpServer::serve(QTcpSocket *socket) {
    const QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    qsizetype bodyLength = 0;
    if (end >= 0) {
        for (const QByteArray &line : buffer.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:")) bodyLength = line.mid(15).trimmed().toLongLong();
        }
    }
    if (end < 0 || buffer.size() < end + 4 + bodyLength) {
        socket->setProperty("pending", buffer);  // the request is not complete yet
        return;
    }
    socket->setProperty("pending", buffer.mid(end + 4 + bodyLength));
    const QByteArray head = buffer.left(end);
    m_requests.append(head);
    m_bodies.append(buffer.mid(end + 4, bodyLength));
    const Answer answer = m_script(head);
    if (answer.silent) return;
    socket->write(answer.head + "\r\n\r\n" + answer.body);
    socket->flush();
    if (answer.cutAfterBody) socket->abort();
}

}  // namespace quillory::test
