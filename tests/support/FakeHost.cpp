#include "FakeHost.h"

#include "channel/NativeProtocol.h"

#include <QCoreApplication>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace quillory::test {

FakeHost::FakeHost()
    : m_hostMessenger(std::make_unique<BinaryMessenger>()),
      m_libraryMessenger(std::make_unique<BinaryMessenger>()),
      m_channel(std::make_unique<MethodChannel>(protocol::channelName, m_hostMessenger.get())) {
    BinaryMessenger::connectPeers(*m_hostMessenger, *m_libraryMessenger);
    m_channel->setMethodCallHandler([this](MethodCall call) { return handle(std::move(call)); });
}

FakeHost::~FakeHost() {
    releaseAll();
    // A held call resumes through a queued call on this object: deliver those
    // now, or the calls' frames (and the channel's, waiting on them) would
    // never finish once this object is gone.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void FakeHost::releaseAll() {
    // A coroutine left waiting on a signal that never comes would leak its frame.
    const QSet<QString> held = std::exchange(m_held, {});
    for (const QString &method : held) Q_EMIT released(method);
}

void FakeHost::answer(const QString &method, Value reply) {
    m_scripts.insert_or_assign(method, [reply](const MethodCall &) { return reply; });
}

void FakeHost::answer(const QString &method, Script script) {
    m_scripts.insert_or_assign(method, std::move(script));
}

void FakeHost::release(const QString &method) {
    m_held.remove(method);
    Q_EMIT released(method);
}

QList<MethodCall> FakeHost::callsOf(const QString &method) const {
    QList<MethodCall> matching;
    for (const MethodCall &call : m_calls) {
        if (call.method == method) matching.append(call);
    }
    return matching;
}

QCoro::Task<Value> FakeHost::handle(MethodCall call) {
    m_calls.append(call);
    QPointer<FakeHost> self = this;
    while (self && self->m_held.contains(call.method)) co_await qCoro(this, &FakeHost::released);
    if (!self) co_return Value();
    const auto script = self->m_scripts.find(call.method);
    co_return script == self->m_scripts.end() ? Value() : script->second(call);
}

QCoro::Task<Value> FakeHost::invokeLibrary(QString method, Value arguments) {
    return m_channel->invokeMethod(std::move(method), std::move(arguments));
}

void FakeHost::sendEvent(ValueMap event) {
    invokeLibrary(QStringLiteral("nativeEvent"), Value(std::move(event)));
}

void FakeHost::disconnect() {
    m_channel.reset();
    m_hostMessenger.reset();
    releaseAll();
}

}  // namespace quillory::test
