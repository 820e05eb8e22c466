#include "DateTime.h"

#include "core/Errors.h"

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

std::optional<DateTime> DateTime::tryParse(QStringView text) {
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
