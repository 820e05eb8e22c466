#include "Value.h"

namespace quillory {

using namespace Qt::StringLiterals;

Value::Value(ValueList list) : m_data(std::make_shared<const ValueList>(std::move(list))) {}

Value::Value(ValueMap map) : m_data(std::make_shared<const ValueMap>(std::move(map))) {}

std::optional<bool> Value::toBool() const {
    if (const auto *b = std::get_if<bool>(&m_data)) return *b;
    return std::nullopt;
}

std::optional<qint64> Value::toInt() const {
    if (const auto *i = std::get_if<qint64>(&m_data)) return *i;
    return std::nullopt;
}

std::optional<double> Value::toReal() const {
    if (const auto *d = std::get_if<double>(&m_data)) return *d;
    return std::nullopt;
}

std::optional<double> Value::toNumber() const {
    if (const auto *i = std::get_if<qint64>(&m_data)) return static_cast<double>(*i);
    return toReal();
}

std::optional<QString> Value::toText() const {
    if (const auto *t = std::get_if<QString>(&m_data)) return *t;
    return std::nullopt;
}

const ValueList *Value::toList() const {
    if (const auto *l = std::get_if<std::shared_ptr<const ValueList>>(&m_data)) return l->get();
    return nullptr;
}

const ValueMap *Value::toMap() const {
    if (const auto *m = std::get_if<std::shared_ptr<const ValueMap>>(&m_data)) return m->get();
    return nullptr;
}

nlohmann::ordered_json Value::toJson() const {
    switch (kind()) {
    case Kind::Null: return nullptr;
    case Kind::Bool: return *toBool();
    case Kind::Int: return static_cast<std::int64_t>(*toInt());
    case Kind::Real: return *toReal();
    case Kind::Text: return toText()->toStdString();
    case Kind::List: {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Value &item : *toList()) list.push_back(item.toJson());
        return list;
    }
    case Kind::Map: {
        nlohmann::ordered_json map = nlohmann::ordered_json::object();
        for (const auto &[key, item] : *toMap()) map[key.toStdString()] = item.toJson();
        return map;
    }
    }
    return nullptr;
}

QString Value::kindName(Kind kind) {
    switch (kind) {
    case Kind::Null: return u"null"_s;
    case Kind::Bool: return u"boolean"_s;
    case Kind::Int: return u"integer"_s;
    case Kind::Real: return u"real number"_s;
    case Kind::Text: return u"text"_s;
    case Kind::List: return u"list"_s;
    case Kind::Map: return u"map"_s;
    }
    return {};
}

bool operator==(const Value &a, const Value &b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Value::Kind::List: return *a.toList() == *b.toList();
    case Value::Kind::Map: return *a.toMap() == *b.toMap();
    default: return a.m_data == b.m_data;
    }
}

const Value &valueAt(const ValueMap &map, const QString &key) {
    static const Value null;
    const auto it = map.find(key);
    return it == map.end() ? null : it->second;
}

}  // namespace quillory
