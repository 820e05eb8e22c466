#pragma once

#include "channel/Value.h"

#include <optional>

namespace quillory {

// Typed reads of a map's entries for converting maps into records. An absent key
// and a null value read as nothing; a value of another kind throws
// FormatException naming the record and the key.
class TypedFields {
public:
    TypedFields(const ValueMap &map, QString recordName) : m_map(map), m_recordName(std::move(recordName)) {}

    std::optional<QString> optionalText(const QString &key) const;
    std::optional<qint64> optionalInt(const QString &key) const;
    std::optional<bool> optionalBool(const QString &key) const;
    // Integers are taken as reals.
    std::optional<double> optionalNumber(const QString &key) const;

    QString requiredText(const QString &key) const;
    qint64 requiredInt(const QString &key) const;

private:
    [[noreturn]] void fail(const QString &key, const QString &expected) const;

    const ValueMap &m_map;
    QString m_recordName;
};

}  // namespace quillory
