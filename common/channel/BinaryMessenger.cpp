#include "BinaryMessenger.h"

#include "channel/Errors.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <qcoro/qcorofuture.h>

namespace quillory {

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcMessenger, "quillory.channel")

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() {
    // Every call still waiting on either side gets its one answer: "closed".
    for (auto &[callId, promise] : m_awaitingReply) {
        promise.addResult(Reply());
        promise.finish();
    }
    // Calls still queued for this end die with it undelivered; they are answered too.
    for (const quint64 callId : m_queued) postReply(callId, Reply());
    for (const quint64 callId : m_answering) postReply(callId, Reply());
}

void BinaryMessenger::connectPeers(BinaryMessenger &first, BinaryMessenger &second) {
    Q_ASSERT(first.thread() == second.thread());
    first.m_peer = &second;
    second.m_peer = &first;
}

void BinaryMessenger::setMessageHandler(const QString &channel, MessageHandler handler) {
    if (handler) {
        m_handlers.insert_or_assign(channel, std::move(handler));
    } else {
        m_handlers.erase(channel);
    }
}

QCoro::Task<QByteArray> BinaryMessenger::send(QString channel, QByteArray message) {
    if (!m_peer) throw StateError(u"The channel "_s + channel + u" is not connected."_s);
    const quint64 callId = m_nextCallId++;
    QPromise<Reply> &promise = m_awaitingReply[callId];
    promise.start();
    QFuture<Reply> future = promise.future();
    m_peer->m_queued.insert(callId);
    QMetaObject::invokeMethod(
        m_peer.data(),
        [peer = m_peer, callId, channel, message] {
            if (peer) peer->deliver(callId, channel, message);
        },
        Qt::QueuedConnection);

    const Reply reply = co_await future;
    if (!reply) throw StateError(u"The channel "_s + channel + u" closed before the reply arrived."_s);
    co_return *reply;
}

void BinaryMessenger::deliver(quint64 callId, const QString &channel, const QByteArray &message) {
    m_queued.erase(callId);
    const auto it = m_handlers.find(channel);
    if (it == m_handlers.end()) {
        postReply(callId, QByteArray());
        return;
    }
    m_answering.insert(callId);
    answer(this, it->second, callId, message);
}

QCoro::Task<> BinaryMessenger::answer(QPointer<BinaryMessenger> self, MessageHandler handler,
                                      quint64 callId, QByteArray message) {
    QByteArray reply;
    try {
        reply = co_await handler(std::move(message));
    } catch (const std::exception &error) {
        // Handlers answer their own failures; reaching here is a bug in one.
        qCWarning(lcMessenger) << "A channel handler failed:" << error.what();
    }
    if (!self) co_return;  // this end is gone and has already answered "closed"
    self->m_answering.erase(callId);
    self->postReply(callId, reply);
}

void BinaryMessenger::postReply(quint64 callId, const Reply &reply) {
    if (!m_peer) return;
    QMetaObject::invokeMethod(
        m_peer.data(),
        [peer = m_peer, callId, reply] {
            if (peer) peer->settle(callId, reply);
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::settle(quint64 callId, const Reply &reply) {
    auto node = m_awaitingReply.extract(callId);
    if (node.empty()) return;
    node.mapped().addResult(reply);
    node.mapped().finish();
}

}  // namespace quillory
