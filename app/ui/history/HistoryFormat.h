#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace quillory::ui {

// How the history pages write times and durations (times are local).
// "9:05 AM", "12:30 AM", "1:07 PM".
QString formatTime(const QDateTime &local);
// "42s" under a minute, else minutes and seconds: "3:07", "62:05".
QString formatDuration(qint64 milliseconds);
// "640ms" up to 999, else seconds with two decimals: "1.25s".
QString formatProcessingDuration(qint64 milliseconds);
// "Today", "Yesterday", else "Mar 4, 2025"; `today` is the local date now.
QString dayLabel(const QDate &date, const QDate &today);

}  // namespace quillory::ui
