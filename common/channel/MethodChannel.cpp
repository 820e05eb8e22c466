#include "MethodChannel.h"

#include "channel/Errors.h"
#include "channel/StandardMethodCodec.h"

namespace quillory {

using namespace Qt::StringLiterals;

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_messenger(messenger) {}

MethodChannel::~MethodChannel() {
    if (m_messenger) m_messenger->setMessageHandler(m_name, {});
}

QCoro::Task<Value> MethodChannel::invokeMethod(QString method, Value arguments) {
    if (!m_messenger) throw StateError(u"The channel "_s + m_name + u" has no messenger."_s);
    const QString channel = m_name;
    // Built before the co_await: GCC 12 destroys braced temporaries inside a
    // co_await expression twice.
    const QByteArray message = StandardMethodCodec::encodeMethodCall(MethodCall{method, std::move(arguments)});
    const QByteArray envelope = co_await m_messenger->send(channel, message);
    if (envelope.isEmpty()) throw MissingPluginException(method, channel);
    co_return StandardMethodCodec::decodeEnvelope(envelope);
}

void MethodChannel::setMethodCallHandler(Handler handler) {
    if (!m_messenger) return;
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(m_name, [handler = std::move(handler)](QByteArray message) {
        return answer(handler, std::move(message));
    });
}

QCoro::Task<QByteArray> MethodChannel::answer(Handler handler, QByteArray message) {
    try {
        const MethodCall call = StandardMethodCodec::decodeMethodCall(message);
        const Value result = co_await handler(call);
        co_return StandardMethodCodec::encodeSuccessEnvelope(result);
    } catch (const PlatformException &error) {
        co_return StandardMethodCodec::encodeErrorEnvelope(error.code(), error.message());
    } catch (const MissingPluginException &) {
        co_return QByteArray();
    } catch (...) {
        co_return StandardMethodCodec::encodeErrorEnvelope(
            u"error"_s, describeException(std::current_exception()));
    }
}

}  // namespace quillory
