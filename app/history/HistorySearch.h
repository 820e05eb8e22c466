#pragma once

#include "channel/CaptureKind.h"
#include "history/HistoryEntry.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Some entries of a history list, in its order, without copying them: a search
// result over a long history costs one index per match.
class HistorySelection {
public:
    HistorySelection() = default;
    HistorySelection(QList<HistoryEntry> entries, std::vector<qsizetype> indexes)
        : m_entries(std::move(entries)), m_indexes(std::move(indexes)) {}

    qsizetype size() const { return qsizetype(m_indexes.size()); }
    bool isEmpty() const { return m_indexes.empty(); }
    const HistoryEntry &at(qsizetype position) const { return m_entries[m_indexes[size_t(position)]]; }
    const HistoryEntry &operator[](qsizetype position) const { return at(position); }
    const HistoryEntry &first() const { return at(0); }
    QList<HistoryEntry> toList() const;

private:
    QList<HistoryEntry> m_entries;  // shared with the list it selects from
    std::vector<qsizetype> m_indexes;
};

// The history's searchable text, lower-cased once, so that a keystroke in the
// search field scans one contiguous buffer instead of lower-casing every entry.
// An entry matches a query when its lower-cased final text, raw transcript or
// style name contains the trimmed, lower-cased query; an empty query matches all.
class HistorySearchIndex {
public:
    HistorySearchIndex() = default;
    explicit HistorySearchIndex(const QList<HistoryEntry> &entries);

    // The entries of `kind` (all kinds when none) that match `query`, in their
    // order. `entries` must be the list the index was built from.
    HistorySelection search(const QList<HistoryEntry> &entries, std::optional<CaptureKind> kind,
                            const QString &query) const;

private:
    std::string m_text;         // each entry's three fields, lower-cased UTF-8, each ended by '\0'
    std::vector<size_t> m_ends;  // where each entry's text ends in m_text
};

}  // namespace quillory
