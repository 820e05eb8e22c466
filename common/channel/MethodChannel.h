#pragma once

#include "channel/BinaryMessenger.h"
#include "channel/MethodCall.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quillory {

// A named two-way method channel over a BinaryMessenger: calls carry a method
// name and one argument; each gets one reply (a value, an error or "not implemented").
class MethodChannel : public QObject {
    Q_OBJECT

public:
    // Answers one call from the other side. Throwing PlatformException sends an
    // error reply with its code and message, MissingPluginException the
    // not-implemented reply, and any other failure an error reply coded "error".
    using Handler = std::function<QCoro::Task<Value>(MethodCall)>;

    MethodChannel(QString name, BinaryMessenger *messenger, QObject *parent = nullptr);
    ~MethodChannel() override;

    QString name() const { return m_name; }

    // The other side's result. Its error reply throws PlatformException, its
    // not-implemented reply MissingPluginException.
    QCoro::Task<Value> invokeMethod(QString method, Value arguments = Value());

    void setMethodCallHandler(Handler handler);

private:
    static QCoro::Task<QByteArray> answer(Handler handler, QByteArray message);

    QString m_name;
    QPointer<BinaryMessenger> m_messenger;
};

}  // namespace quillory
