#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace quillory {

// One end of the in-process link between the host and the library. Messages are
// opaque bytes addressed to a named channel; each is delivered as a queued event
// on the receiving end's event loop, in send order, and is answered exactly once.
class BinaryMessenger : public QObject {
    Q_OBJECT

public:
    // Produces the reply to one message. An empty reply means "not implemented".
    using MessageHandler = std::function<QCoro::Task<QByteArray>(QByteArray)>;

    explicit BinaryMessenger(QObject *parent = nullptr);
    ~BinaryMessenger() override;

    // Links two ends; both must live on the same thread.
    static void connectPeers(BinaryMessenger &first, BinaryMessenger &second);

    // An empty handler removes the channel's handler.
    void setMessageHandler(const QString &channel, MessageHandler handler);

    // The peer's reply; empty when the peer has no handler for `channel`. Throws
    // StateError when there is no peer or the link closes before the reply.
    QCoro::Task<QByteArray> send(QString channel, QByteArray message);

private:
    using Reply = std::optional<QByteArray>;  // nothing: the link closed

    void deliver(quint64 callId, const QString &channel, const QByteArray &message);
    void settle(quint64 callId, const Reply &reply);
    void postReply(quint64 callId, const Reply &reply);
    static QCoro::Task<> answer(QPointer<BinaryMessenger> self, MessageHandler handler,
                                quint64 callId, QByteArray message);

    QPointer<BinaryMessenger> m_peer;
    std::map<QString, MessageHandler> m_handlers;
    std::map<quint64, QPromise<Reply>> m_awaitingReply;
    // The peer's calls to this end: queued for delivery, or being answered.
    std::set<quint64> m_queued;
    std::set<quint64> m_answering;
    quint64 m_nextCallId = 1;
};

}  // namespace quillory
