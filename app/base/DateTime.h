#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace quillory {

// An instant with microsecond precision. Quillory keeps capture times as local
// date-times in memory and writes them as UTC ISO-8601 text; both are views of
// the same instant.
class DateTime {
public:
    DateTime() = default;

    static DateTime now();
    static DateTime fromMicrosecondsSinceEpoch(qint64 microseconds);
    // Lenient ISO-8601: "2025-03-04", "2025-03-04T09:15:27Z",
    // "2025-03-04 10:15:27.5+01:00", "20250304T091527,123456"... A text without a
    // zone is local time. Nothing when the text is no valid date-time.
    static std::optional<DateTime> tryParse(QStringView text);
    // As tryParse, but a text that does not parse throws FormatException.
    static DateTime parse(const QString &text);

    qint64 microsecondsSinceEpoch() const { return m_microseconds; }
    // UTC with milliseconds, microseconds only when not zero, and a trailing Z:
    // "2025-03-04T09:15:27.000Z", "2025-03-04T09:15:27.000250Z".
    QString toUtcIso8601() const;
    // Local time for display (millisecond precision).
    QDateTime toLocal() const;

    friend auto operator<=>(const DateTime &, const DateTime &) = default;

private:
    explicit DateTime(qint64 microseconds) : m_microseconds(microseconds) {}

    qint64 m_microseconds = 0;
};

}  // namespace quillory
