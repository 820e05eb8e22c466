#include "StandardMethodCodec.h"

#include "channel/Errors.h"
#include "channel/StandardMessageCodec.h"

namespace quillory {

using namespace Qt::StringLiterals;

namespace {
constexpr quint8 kSuccess = 0;
constexpr quint8 kError = 1;
}  // namespace

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call) {
    ByteWriter writer;
    StandardMessageCodec::writeValue(writer, Value(call.method));
    StandardMessageCodec::writeValue(writer, call.arguments);
    return writer.take();
}

MethodCall StandardMethodCodec::decodeMethodCall(const QByteArray &message) {
    ByteReader reader(message);
    const Value method = StandardMessageCodec::readValue(reader);
    if (!method.isText()) throw FormatException(u"Invalid method call: the method name is not a text"_s);
    Value arguments = StandardMessageCodec::readValue(reader);
    if (!reader.atEnd()) throw FormatException(u"Invalid method call: trailing bytes"_s);
    return MethodCall{*method.toText(), std::move(arguments)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const Value &result) {
    ByteWriter writer;
    writer.putByte(kSuccess);
    StandardMessageCodec::writeValue(writer, result);
    return writer.take();
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(const QString &code, const QString &message,
                                                    const Value &details) {
    ByteWriter writer;
    writer.putByte(kError);
    StandardMessageCodec::writeValue(writer, Value(code));
    StandardMessageCodec::writeValue(writer, Value(message));
    StandardMessageCodec::writeValue(writer, details);
    return writer.take();
}

Value StandardMethodCodec::decodeEnvelope(const QByteArray &envelope) {
    ByteReader reader(envelope);
    const quint8 tag = reader.getByte();
    if (tag == kSuccess) {
        Value result = StandardMessageCodec::readValue(reader);
        if (!reader.atEnd()) throw FormatException(u"Invalid envelope: trailing bytes"_s);
        return result;
    }
    if (tag != kError) throw FormatException(u"Invalid envelope: unknown tag "_s + QString::number(tag));
    const Value code = StandardMessageCodec::readValue(reader);
    const Value message = StandardMessageCodec::readValue(reader);
    StandardMessageCodec::readValue(reader);  // details: always null in this protocol
    if (!reader.atEnd()) throw FormatException(u"Invalid envelope: trailing bytes"_s);
    if (!code.isText()) throw FormatException(u"Invalid envelope: the error code is not a text"_s);
    throw PlatformException(*code.toText(), message.toText().value_or(QString()));
}

}  // namespace quillory
