#pragma once

// Readable test failure messages for Qt types; every test file gets it through
// its target's precompiled headers.
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace quillory {
class Value;
// Defined in TestMain.cpp: a Value prints as its JSON form.
void PrintTo(const Value &value, std::ostream *out);
}  // namespace quillory
