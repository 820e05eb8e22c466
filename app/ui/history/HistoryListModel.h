#pragma once

#include "history/HistorySearch.h"

#include <QAbstractListModel>
#include <QDate>

#include <limits>
#include <vector>

namespace quillory::ui {

// The history entries a page shows, as a list model: the controller's search
// result, newest first, each row knowing whether a day heading goes above it.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ShownTextRole = Qt::UserRole + 1,  // final text, else raw transcript, else empty
        DayHeadingRole,                    // "TODAY", "MAR 4, 2025", or empty when the row above has the same day
        MetaRole,                          // time, duration and style, for the card's first line
        HasAudioRole,
        EntryKeyRole,                      // where the entry is in the whole history: the same across searches
        StartsDayRole,                     // a day heading goes above the row
    };

    explicit HistoryListModel(QObject *parent = nullptr);

    // `history` names the list the selection comes from (the controller's entries
    // generation); a new one emits historyReplaced().
    void setSelection(HistorySelection selection, quint64 history);
    // What a day label is measured against; the local date now by default.
    void setToday(QDate today);
    const HistoryEntry &entry(int row) const { return m_selection.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    // The entry keys now point into another history.
    void historyReplaced();

private:
    QDate localDate(int row) const;
    bool startsDay(int row) const;

    HistorySelection m_selection;
    std::optional<quint64> m_history;
    // Each entry's local date as a Julian day (by entry key; kUnknownDay until
    // asked): converting to local time reads the time zone every time.
    static constexpr qint64 kUnknownDay = std::numeric_limits<qint64>::min();
    mutable std::vector<qint64> m_localDays;
    QDate m_today;
};

}  // namespace quillory::ui
