#pragma once

#include "channel/Value.h"

#include <QByteArray>

#include <cstring>

namespace quillory {

class ByteReader;
class ByteWriter;

// Binary encoding of `Value`s in the standard message format: a type byte per
// value, little-endian numbers, reals aligned to 8 bytes, sizes in 1, 3 or 5 bytes.
class StandardMessageCodec {
public:
    static QByteArray encode(const Value &value);
    // Throws FormatException for malformed, truncated or over-deep input; never
    // allocates more than the input could describe.
    static Value decode(const QByteArray &message);

    // Building blocks for codecs that put several values in one message.
    static void writeValue(ByteWriter &writer, const Value &value);
    static Value readValue(ByteReader &reader);
};

class ByteWriter {
public:
    void putByte(quint8 byte) { m_bytes.append(static_cast<char>(byte)); }
    void putBytes(const QByteArray &bytes) { m_bytes.append(bytes); }
    template <typename T>
    void putScalar(T value) {
        m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    void putSize(qsizetype size);
    void alignTo(qsizetype alignment);
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

class ByteReader {
public:
    explicit ByteReader(const QByteArray &bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_position == m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_position; }
    quint8 getByte();
    QByteArray getBytes(qsizetype count);
    template <typename T>
    T getScalar() {
        T value;
        std::memcpy(&value, require(sizeof(T)), sizeof(T));
        return value;
    }
    qsizetype getSize();
    void alignTo(qsizetype alignment);
    // How many of `count` claimed elements a container may reserve room for. A
    // message of n bytes holds at most n elements in all its containers together,
    // so the reservations of nested containers share that one allowance: claims
    // that overstate their size cannot make them add up to more.
    qsizetype reservable(qsizetype count);
    // Nesting guard for recursive reads.
    int depth = 0;

private:
    const char *require(qsizetype count);

    const QByteArray &m_bytes;
    qsizetype m_position = 0;
    qsizetype m_unreserved = m_bytes.size();
};

}  // namespace quillory
