#pragma once

#include "channel/CaptureKind.h"
#include "history/HistoryEntry.h"

#include <QList>
#include <QString>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// Memory for the search index's text: tens of megabytes for a long history,
// asked of the kernel in huge pages, which it fills far faster than small ones.
template <typename T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U> &) {}
    T *allocate(size_t count);
    void deallocate(T *pointer, size_t) { std::free(pointer); }
    friend bool operator==(const HugePageAllocator &, const HugePageAllocator &) = default;
};

// Some entries of a history list, in its order, without copying them: a search
// result over a long history costs one index per match, and copies of a
// selection share their indexes.
class HistorySelection {
public:
    using Indexes = std::vector<quint32>;

    HistorySelection() = default;
    HistorySelection(QList<HistoryEntry> entries, std::shared_ptr<const Indexes> indexes)
        : m_entries(std::move(entries)), m_indexes(std::move(indexes)) {}

    qsizetype size() const { return m_indexes ? qsizetype(m_indexes->size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    const HistoryEntry &at(qsizetype position) const { return m_entries[(*m_indexes)[size_t(position)]]; }
    const HistoryEntry &operator[](qsizetype position) const { return at(position); }
    const HistoryEntry &first() const { return at(0); }
    QList<HistoryEntry> toList() const;
    // Where the entry at `position` is in the list this selects from.
    qsizetype indexAt(qsizetype position) const { return qsizetype((*m_indexes)[size_t(position)]); }

private:
    QList<HistoryEntry> m_entries;  // shared with the list it selects from
    std::shared_ptr<const Indexes> m_indexes;
};

// The history's searchable text, lower-cased once, so that a keystroke in the
// search field scans one contiguous buffer instead of lower-casing every entry.
// An entry matches a query when its lower-cased final text, raw transcript or
// style name contains the trimmed, lower-cased query; an empty query matches all.
//
// The index keeps the results of the query being typed: a query that extends
// the previous one scans only its matches, and deleting back to an earlier
// query finds that query's matches again. Searches run on one thread at a time.
class HistorySearchIndex {
public:
    HistorySearchIndex() = default;
    explicit HistorySearchIndex(const QList<HistoryEntry> &entries);

    // The entries of `kind` (all kinds when none) that match `query`, in their
    // order. `entries` must be the list the index was built from.
    HistorySelection search(const QList<HistoryEntry> &entries, std::optional<CaptureKind> kind,
                            const QString &query) const;
    // The entries of `kind` (all kinds when none), what an empty query finds, without an index.
    static HistorySelection all(const QList<HistoryEntry> &entries, std::optional<CaptureKind> kind);

private:
    using Indexes = HistorySelection::Indexes;
    struct Found {
        std::string needle;
        std::shared_ptr<const Indexes> matches;
        std::vector<quint32> firstAt;  // where the needle first occurs in each match's text
    };
    // The entries whose text contains `needle` (not empty).
    std::shared_ptr<const Indexes> matching(const std::string &needle) const;
    Found scan(std::string needle, const Found *within) const;

    std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>> m_text;  // each entry's three fields, lower-cased UTF-8, each ended by '\0'
    std::vector<quint32> m_ends;   // where each entry's text ends in m_text
    std::vector<CaptureKind> m_kinds;
    // Each query here contains the one before it.
    mutable std::vector<Found> m_typed;
};

}  // namespace quillory
