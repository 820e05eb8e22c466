#pragma once

#include "channel/MethodCall.h"

#include <QByteArray>

namespace quillory {

// Encodes method calls and their reply envelopes with the standard message codec.
// A reply is a success envelope (0, value), an error envelope (1, code, message,
// details) or, for a method nobody implements, an empty message.
class StandardMethodCodec {
public:
    static QByteArray encodeMethodCall(const MethodCall &call);
    static MethodCall decodeMethodCall(const QByteArray &message);

    static QByteArray encodeSuccessEnvelope(const Value &result);
    static QByteArray encodeErrorEnvelope(const QString &code, const QString &message,
                                          const Value &details = Value());
    // The success value; an error envelope throws PlatformException. The empty
    // (not-implemented) reply is the caller's to recognise before decoding.
    static Value decodeEnvelope(const QByteArray &envelope);
};

}  // namespace quillory
