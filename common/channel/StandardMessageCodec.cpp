#include "StandardMessageCodec.h"

#include "channel/Errors.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace quillory {

using namespace Qt::StringLiterals;

namespace {

enum Type : quint8 {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    List = 12,
    Map = 13,
};

// Far deeper than any message of the protocol; keeps hostile input from
// exhausting the stack.
constexpr int kMaxDepth = 256;

[[noreturn]] void corrupted(const QString &why) {
    throw FormatException(u"Message corrupted: "_s + why);
}

QString decodeUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) corrupted(u"text is not valid UTF-8"_s);
    return text;
}

}  // namespace

void ByteWriter::putSize(qsizetype size) {
    if (size < 254) {
        putByte(static_cast<quint8>(size));
    } else if (size <= 0xffff) {
        putByte(254);
        putScalar(static_cast<quint16>(size));
    } else {
        putByte(255);
        putScalar(static_cast<quint32>(size));
    }
}

void ByteWriter::alignTo(qsizetype alignment) {
    while (m_bytes.size() % alignment != 0) putByte(0);
}

const char *ByteReader::require(qsizetype count) {
    if (count < 0 || count > remaining()) corrupted(u"unexpected end of data"_s);
    const char *start = m_bytes.constData() + m_position;
    m_position += count;
    return start;
}

quint8 ByteReader::getByte() {
    return static_cast<quint8>(*require(1));
}

QByteArray ByteReader::getBytes(qsizetype count) {
    const char *start = require(count);
    return QByteArray(start, count);
}

qsizetype ByteReader::getSize() {
    const quint8 first = getByte();
    if (first < 254) return first;
    if (first == 254) return getScalar<quint16>();
    return static_cast<qsizetype>(getScalar<quint32>());
}

qsizetype ByteReader::reservable(qsizetype count) {
    const qsizetype granted = std::clamp<qsizetype>(count, 0, std::min(m_unreserved, remaining()));
    m_unreserved -= granted;
    return granted;
}

void ByteReader::alignTo(qsizetype alignment) {
    const qsizetype misalignment = m_position % alignment;
    if (misalignment != 0) require(alignment - misalignment);
}

void StandardMessageCodec::writeValue(ByteWriter &writer, const Value &value) {
    switch (value.kind()) {
    case Value::Kind::Null:
        writer.putByte(Null);
        break;
    case Value::Kind::Bool:
        writer.putByte(*value.toBool() ? True : False);
        break;
    case Value::Kind::Int: {
        const qint64 number = *value.toInt();
        if (number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()) {
            writer.putByte(Int32);
            writer.putScalar(static_cast<qint32>(number));
        } else {
            writer.putByte(Int64);
            writer.putScalar(number);
        }
        break;
    }
    case Value::Kind::Real:
        writer.putByte(Float64);
        writer.alignTo(8);
        writer.putScalar(*value.toReal());
        break;
    case Value::Kind::Text: {
        const QByteArray utf8 = value.toText()->toUtf8();
        writer.putByte(String);
        writer.putSize(utf8.size());
        writer.putBytes(utf8);
        break;
    }
    case Value::Kind::List: {
        const ValueList &list = *value.toList();
        writer.putByte(List);
        writer.putSize(static_cast<qsizetype>(list.size()));
        for (const Value &element : list) writeValue(writer, element);
        break;
    }
    case Value::Kind::Map: {
        const ValueMap &map = *value.toMap();
        writer.putByte(Map);
        writer.putSize(static_cast<qsizetype>(map.size()));
        for (const auto &[key, element] : map) {
            writeValue(writer, Value(key));
            writeValue(writer, element);
        }
        break;
    }
    }
}

Value StandardMessageCodec::readValue(ByteReader &reader) {
    if (reader.depth >= kMaxDepth) corrupted(u"values are nested too deeply"_s);
    const quint8 type = reader.getByte();
    switch (type) {
    case Null:
        return Value();
    case True:
        return Value(true);
    case False:
        return Value(false);
    case Int32:
        return Value(static_cast<qint64>(reader.getScalar<qint32>()));
    case Int64:
        return Value(reader.getScalar<qint64>());
    case Float64:
        reader.alignTo(8);
        return Value(reader.getScalar<double>());
    case String:
        return Value(decodeUtf8(reader.getBytes(reader.getSize())));
    case List: {
        const qsizetype count = reader.getSize();
        // Every element takes at least one byte: a count beyond what is left is a lie.
        if (count > reader.remaining()) corrupted(u"list is longer than the message"_s);
        ValueList list;
        list.reserve(static_cast<std::size_t>(reader.reservable(count)));
        ++reader.depth;
        for (qsizetype i = 0; i < count; ++i) list.push_back(readValue(reader));
        --reader.depth;
        return Value(std::move(list));
    }
    case Map: {
        const qsizetype count = reader.getSize();
        if (count > reader.remaining() / 2) corrupted(u"map is longer than the message"_s);
        ValueMap map;
        ++reader.depth;
        for (qsizetype i = 0; i < count; ++i) {
            const Value key = readValue(reader);
            if (!key.isText()) corrupted(u"map keys must be texts"_s);
            map.insert_or_assign(*key.toText(), readValue(reader));
        }
        --reader.depth;
        return Value(std::move(map));
    }
    default:
        corrupted(u"unknown value type "_s + QString::number(type));
    }
}

QByteArray StandardMessageCodec::encode(const Value &value) {
    ByteWriter writer;
    writeValue(writer, value);
    return writer.take();
}

Value StandardMessageCodec::decode(const QByteArray &message) {
    ByteReader reader(message);
    Value value = readValue(reader);
    if (!reader.atEnd()) corrupted(u"trailing bytes after the value"_s);
    return value;
}

}  // namespace quillory
