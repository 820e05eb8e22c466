#pragma once

#include "channel/BinaryMessenger.h"
#include "channel/MethodChannel.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <map>

namespace quillory::test {

// The host's end of the native channel, scripted by a test: it records every
// call from the library, answers each method as told (null by default), can hold
// a method's replies back, and calls the library like the real host does.
class FakeHost : public QObject {
    Q_OBJECT

public:
    // Produces the reply to one call; may throw PlatformException or MissingPluginException.
    using Script = std::function<Value(const MethodCall &)>;

    FakeHost();
    ~FakeHost() override;

    // The library's end of the link.
    BinaryMessenger *libraryMessenger() { return m_libraryMessenger.get(); }

    void answer(const QString &method, Value reply);
    void answer(const QString &method, Script script);
    // Calls of `method` wait until release(method).
    void hold(const QString &method) { m_held.insert(method); }
    void release(const QString &method);

    QList<MethodCall> calls() const { return m_calls; }
    QList<MethodCall> callsOf(const QString &method) const;

    // Calls the library on the channel, as the host.
    QCoro::Task<Value> invokeLibrary(QString method, Value arguments = Value());
    // Sends one "nativeEvent" without waiting for its reply.
    void sendEvent(ValueMap event);

    // Closes the host's end, as when the host goes away.
    void disconnect();

Q_SIGNALS:
    void released(const QString &method);

private:
    QCoro::Task<Value> handle(MethodCall call);
    void releaseAll();

    std::unique_ptr<BinaryMessenger> m_hostMessenger;
    std::unique_ptr<BinaryMessenger> m_libraryMessenger;
    std::unique_ptr<MethodChannel> m_channel;
    std::map<QString, Script> m_scripts;
    QSet<QString> m_held;
    QList<MethodCall> m_calls;
};

}  // namespace quillory::test
