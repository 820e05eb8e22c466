#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

#include <functional>

namespace quillory::test {

// An HTTP server on 127.0.0.1 whose every answer a test writes by hand, for the
// misbehaviour that a real server never produces (a wrong Content-Range, 200
// to a range request, a lying Content-Length, a connection cut mid-body, a
// server that goes silent).
class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    struct Answer {
        QByteArray head;  // status line and headers, without the blank line
        QByteArray body;
        bool cutAfterBody = false;  // close without finishing (the head promised more)
        bool silent = false;        // answer nothing and keep the connection open
    };
    // Receives the request head (request line and headers).
    using Script = std::function<Answer(const QByteArray &requestHead)>;

    explicit ScriptedHttpServer(Script script);

    QString endpoint() const;
    QList<QByteArray> requests() const { return m_requests; }
    // The body of each request, in the same order.
    QList<QByteArray> bodies() const { return m_bodies; }

private:
    void serve(QTcpSocket *socket);

    Script m_script;
    QTcpServer m_server;
    QList<QByteArray> m_requests;
    QList<QByteArray> m_bodies;
};

}  // namespace quillory::test
