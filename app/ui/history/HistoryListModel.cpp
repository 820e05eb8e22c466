#include "ui/history/HistoryListModel.h"

#include "ui/history/HistoryFormat.h"

using namespace Qt::StringLiterals;

namespace quillory::ui {

HistoryListModel::HistoryListModel(QObject *parent) : QAbstractListModel(parent), m_today(QDate::currentDate()) {}

void HistoryListModel::setSelection(HistorySelection selection, quint64 history) {
    beginResetModel();
    m_selection = std::move(selection);
    m_today = QDate::currentDate();
    if (m_history != history) {
        m_history = history;
        m_localDays.clear();
        Q_EMIT historyReplaced();
    }
    endResetModel();
}

void HistoryListModel::setToday(QDate today) {
    m_today = today;
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {DayHeadingRole});
}

int HistoryListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_selection.size());
}

QDate HistoryListModel::localDate(int row) const {
    const auto key = size_t(m_selection.indexAt(row));
    if (key >= m_localDays.size()) m_localDays.resize(key + 1, kUnknownDay);
    if (m_localDays[key] == kUnknownDay) m_localDays[key] = m_selection.at(row).createdAt.toLocal().date().toJulianDay();
    return QDate::fromJulianDay(m_localDays[key]);
}

bool HistoryListModel::startsDay(int row) const { return row == 0 || localDate(row - 1) != localDate(row); }

QVariant HistoryListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const HistoryEntry &entry = m_selection.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ShownTextRole: return !entry.finalText.isEmpty() ? entry.finalText : entry.rawTranscript;
    case Qt::AccessibleTextRole:
        return !entry.finalText.isEmpty()     ? entry.finalText
               : !entry.rawTranscript.isEmpty() ? entry.rawTranscript
                                                : tr("No speech detected");
    case Qt::AccessibleDescriptionRole: return tr("View capture details");
    case DayHeadingRole:
        return startsDay(index.row()) ? dayLabel(localDate(index.row()), m_today).toUpper() : QString();
    case StartsDayRole: return startsDay(index.row());
    case MetaRole: {
        QString meta = formatTime(entry.createdAt.toLocal()) + u" · "_s + formatDuration(entry.durationMs);
        if (!entry.styleName.isEmpty()) meta += u" · "_s + entry.styleName;
        if (entry.kind == CaptureKind::note) meta = tr("Voice note · %1").arg(meta);
        return meta;
    }
    case HasAudioRole: return entry.audioPath.has_value();
    case EntryKeyRole: return qlonglong(m_selection.indexAt(index.row()));
    default: return {};
    }
}

}  // namespace quillory::ui
