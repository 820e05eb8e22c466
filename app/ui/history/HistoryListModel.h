#pragma once

#include "history/HistorySearch.h"

#include <QAbstractListModel>
#include <QDate>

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
    };

    explicit HistoryListModel(QObject *parent = nullptr);

    void setSelection(HistorySelection selection);
    // What a day label is measured against; the local date now by default.
    void setToday(QDate today);
    const HistoryEntry &entry(int row) const { return m_selection.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QDate localDate(int row) const;

    HistorySelection m_selection;
    QDate m_today;
};

}  // namespace quillory::ui
