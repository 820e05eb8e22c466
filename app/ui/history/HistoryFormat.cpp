#include "ui/history/HistoryFormat.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace quillory::ui {

QString formatTime(const QDateTime &local) {
    const int hour = local.time().hour();
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    return u"%1:%2 %3"_s.arg(shown).arg(local.time().minute(), 2, 10, QChar(u'0')).arg(hour < 12 ? u"AM"_s : u"PM"_s);
}

QString formatDuration(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    if (seconds < 60) return u"%1s"_s.arg(seconds);
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

QString formatProcessingDuration(qint64 milliseconds) {
    if (milliseconds > 999) return u"%1s"_s.arg(double(milliseconds) / 1000.0, 0, 'f', 2);
    return u"%1ms"_s.arg(milliseconds);
}

QString dayLabel(const QDate &date, const QDate &today) {
    if (date == today) return QCoreApplication::translate("quillory::ui::HistoryFormat", "Today");
    // Midnight minus exactly 24 hours, in local time: on a daylight-saving day
    // that is not the previous date, and then no day is "Yesterday".
    const QDateTime midnight = today.startOfDay();
    if (date.startOfDay() == midnight.addSecs(-24 * 3600)) return QCoreApplication::translate("quillory::ui::HistoryFormat", "Yesterday");
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return u"%1 %2, %3"_s.arg(QString::fromLatin1(months[date.month() - 1])).arg(date.day()).arg(date.year());
}

}  // namespace quillory::ui
