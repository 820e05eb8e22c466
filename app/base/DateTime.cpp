#include "DateTime.h"

#include "channel/Errors.h"

#include <QRegularExpression>

#include <chrono>
#include <ctime>

namespace quillory {

using namespace Qt::StringLiterals;
namespace chrono = std::chrono;

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Seconds since the epoch of a local wall-clock time; nothing when it does not exist.
std::optional<qint64> localSecondsSinceEpoch(int year, int month, int day, int hour, int minute, int second) {
    std::tm wallClock{};
    wallClock.tm_year = year - 1900;
    wallClock.tm_mon = month - 1;
    wallClock.tm_mday = day;
    wallClock.tm_hour = hour;
    wallClock.tm_min = minute;
    wallClock.tm_sec = second;
    wallClock.tm_isdst = -1;
    wallClock.tm_wday = -1;  // mktime sets it on success only
    const std::time_t seconds = std::mktime(&wallClock);
    if (wallClock.tm_wday < 0) return std::nullopt;
    return static_cast<qint64>(seconds);
}

}  // namespace

DateTime DateTime::now() {
    const auto sinceEpoch = chrono::system_clock::now().time_since_epoch();
    return DateTime(chrono::duration_cast<chrono::microseconds>(sinceEpoch).count());
}

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 microseconds) {
    return DateTime(microseconds);
}

namespace {

// The form Quillory writes, "2025-03-04T09:15:27.000Z" (or with six fraction digits),
// read without the general pattern: a long history is millions of these.
std::optional<qint64> storedUtcMicroseconds(QStringView text) {
    if ((text.size() != 24 && text.size() != 27) || text.back() != u'Z') return std::nullopt;
    static constexpr char16_t kShape[] = u"0000-00-00T00:00:00.000000";
    int fields[7] = {};  // year, month, day, hour, minute, second, fraction
    static constexpr int kFieldOf[] = {0, 0, 0, 0, -1, 1, 1, -1, 2, 2, -1, 3, 3, -1, 4, 4, -1, 5, 5, -1, 6, 6, 6, 6, 6, 6};
    const qsizetype digitsEnd = text.size() - 1;
    for (qsizetype i = 0; i < digitsEnd; ++i) {
        const char16_t c = text[i].unicode();
        if (kShape[i] != u'0') {
            if (c != kShape[i]) return std::nullopt;
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        int &field = fields[kFieldOf[i]];
        field = field * 10 + (c - u'0');
    }
    if (text.size() == 24) fields[6] *= 1000;
    const chrono::year_month_day date{chrono::year(fields[0]), chrono::month(unsigned(fields[1])),
                                      chrono::day(unsigned(fields[2]))};
    if (!date.ok() || fields[3] > 23 || fields[4] > 59 || fields[5] > 59) return std::nullopt;
    const qint64 days = chrono::sys_days(date).time_since_epoch().count();
    const qint64 seconds = days * 86'400 + fields[3] * 3'600 + fields[4] * 60 + fields[5];
    return seconds * kMicrosPerSecond + fields[6];
}

}  // namespace

std::optional<DateTime> DateTime::tryParse(QStringView text) {
    if (const auto stored = storedUtcMicroseconds(text)) return DateTime(*stored);
    static const QRegularExpression pattern(
        uR"(^(\d{4})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        uR"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;

    auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const int year = number(1), month = number(2), day = number(3);
    const int hour = number(4), minute = number(5), second = number(6);
    const chrono::year_month_day date{chrono::year(year), chrono::month(unsigned(month)), chrono::day(unsigned(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;

    qint64 fraction = 0;
    const QStringView digits = match.capturedView(7);
    for (int i = 0; i < 6; ++i) fraction = fraction * 10 + (i < digits.size() ? digits[i].digitValue() : 0);

    qint64 seconds = 0;
    if (match.capturedView(8).isEmpty()) {
        const auto local = localSecondsSinceEpoch(year, month, day, hour, minute, second);
        if (!local) return std::nullopt;
        seconds = *local;
    } else {
        const qint64 days = chrono::sys_days(date).time_since_epoch().count();
        seconds = days * 86'400 + hour * 3'600 + minute * 60 + second;
        if (!match.capturedView(9).isEmpty()) {
            const int offsetMinutes = number(10) * 60 + number(11);
            if (number(10) > 23 || number(11) > 59) return std::nullopt;
            seconds -= (match.capturedView(9) == u"-" ? -1 : 1) * offsetMinutes * 60;
        }
    }
    return DateTime(seconds * kMicrosPerSecond + fraction);
}

DateTime DateTime::parse(const QString &text) {
    if (auto parsed = tryParse(text)) return *parsed;
    throw FormatException(u"Invalid date format\n"_s + text);
}

QString DateTime::toUtcIso8601() const {
    const qint64 days = floorDiv(m_microseconds, 86'400 * kMicrosPerSecond);
    const qint64 microsOfDay = m_microseconds - days * 86'400 * kMicrosPerSecond;
    const chrono::year_month_day date{chrono::sys_days(chrono::days(days))};
    const qint64 secondsOfDay = microsOfDay / kMicrosPerSecond;
    const qint64 micros = microsOfDay % kMicrosPerSecond;

    auto padded = [](qint64 value, int width) { return u"%1"_s.arg(value, width, 10, QChar(u'0')); };
    QString text = padded(int(date.year()), 4) + u'-' + padded(unsigned(date.month()), 2) + u'-'
                   + padded(unsigned(date.day()), 2) + u'T' + padded(secondsOfDay / 3600, 2) + u':'
                   + padded(secondsOfDay / 60 % 60, 2) + u':' + padded(secondsOfDay % 60, 2) + u'.'
                   + padded(micros / 1000, 3);
    if (micros % 1000 != 0) text += padded(micros % 1000, 3);
    return text + u'Z';
}

QDateTime DateTime::toLocal() const {
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_microseconds, 1000), Qt::LocalTime);
}

}  // namespace quillory
