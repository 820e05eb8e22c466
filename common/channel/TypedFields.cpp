#include "TypedFields.h"

#include "channel/Errors.h"

namespace quillory {

using namespace Qt::StringLiterals;

void TypedFields::fail(const QString &key, const QString &expected) const {
    const Value &value = valueAt(m_map, key);
    const QString found = value.isNull() ? u"nothing"_s : Value::kindName(value.kind());
    throw FormatException(m_recordName + u": \""_s + key + u"\" must be "_s + expected + u", not "_s + found);
}

std::optional<QString> TypedFields::optionalText(const QString &key) const {
    const Value &value = valueAt(m_map, key);
    if (value.isNull()) return std::nullopt;
    if (!value.isText()) fail(key, u"a text"_s);
    return value.toText();
}

std::optional<qint64> TypedFields::optionalInt(const QString &key) const {
    const Value &value = valueAt(m_map, key);
    if (value.isNull()) return std::nullopt;
    if (!value.isInt()) fail(key, u"an integer"_s);
    return value.toInt();
}

std::optional<bool> TypedFields::optionalBool(const QString &key) const {
    const Value &value = valueAt(m_map, key);
    if (value.isNull()) return std::nullopt;
    if (!value.isBool()) fail(key, u"a boolean"_s);
    return value.toBool();
}

std::optional<double> TypedFields::optionalNumber(const QString &key) const {
    const Value &value = valueAt(m_map, key);
    if (value.isNull()) return std::nullopt;
    if (!value.isNumber()) fail(key, u"a number"_s);
    return value.toNumber();
}

QString TypedFields::requiredText(const QString &key) const {
    if (auto text = optionalText(key)) return *text;
    fail(key, u"a text"_s);
}

qint64 TypedFields::requiredInt(const QString &key) const {
    if (auto number = optionalInt(key)) return *number;
    fail(key, u"an integer"_s);
}

}  // namespace quillory
