#pragma once

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quillory {

class Value;
using ValueList = std::vector<Value>;
using ValueMap = std::map<QString, Value>;

// A dynamically typed value of the kinds the native channel carries and that a
// database row holds: null, boolean, 64-bit integer, 64-bit real, UTF-8 text,
// list and text-keyed map. Values are immutable; lists and maps are shared.
class Value {
public:
    enum class Kind { Null, Bool, Int, Real, Text, List, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : m_data(value) {}
    Value(int value) : m_data(qint64{value}) {}
    Value(long value) : m_data(qint64{value}) {}
    Value(long long value) : m_data(qint64{value}) {}
    Value(double value) : m_data(value) {}
    Value(QString text) : m_data(std::move(text)) {}
    Value(const char16_t *text) : m_data(QString::fromUtf16(text)) {}
    Value(ValueList list);
    Value(ValueMap map);
    // Guards against `Value("text")` silently becoming a boolean.
    Value(const char *) = delete;

    Kind kind() const { return static_cast<Kind>(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isReal() const { return kind() == Kind::Real; }
    bool isNumber() const { return isInt() || isReal(); }
    bool isText() const { return kind() == Kind::Text; }
    bool isList() const { return kind() == Kind::List; }
    bool isMap() const { return kind() == Kind::Map; }

    // Typed reads: the value when it has exactly that kind, otherwise nothing.
    std::optional<bool> toBool() const;
    std::optional<qint64> toInt() const;
    std::optional<double> toReal() const;
    // Integers and reals alike, as a real.
    std::optional<double> toNumber() const;
    std::optional<QString> toText() const;
    const ValueList *toList() const;
    const ValueMap *toMap() const;

    // The JSON form: null, true/false, numbers, strings, arrays, objects (keys sorted).
    nlohmann::ordered_json toJson() const;

    // The kind's name as users read it in messages ("text", "integer", ...).
    static QString kindName(Kind kind);

    friend bool operator==(const Value &a, const Value &b);

private:
    std::variant<std::monostate, bool, qint64, double, QString,
                 std::shared_ptr<const ValueList>, std::shared_ptr<const ValueMap>>
        m_data;
};

// The value under `key`, or null when the key is absent.
const Value &valueAt(const ValueMap &map, const QString &key);

// The value of `value`, or null when it is not set.
template <typename T>
Value valueOrNull(const std::optional<T> &value) {
    return value ? Value(*value) : Value();
}

// Puts `value` under `key` when it is set.
template <typename T>
void putIfSet(ValueMap &map, const QString &key, const std::optional<T> &value) {
    if (value) map.insert_or_assign(key, Value(*value));
}

}  // namespace quillory
