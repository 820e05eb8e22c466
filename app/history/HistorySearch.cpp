#include "HistorySearch.h"

#include <cstring>
#include <new>
#include <sys/mman.h>
#include <string_view>

namespace quillory {

template <typename T>
T *HugePageAllocator<T>::allocate(size_t count) {
    constexpr size_t kHugePage = size_t(2) << 20;
    const size_t bytes = count * sizeof(T);
    if (bytes < kHugePage) {
        if (void *memory = std::malloc(bytes)) return static_cast<T *>(memory);
        throw std::bad_alloc();
    }
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void *memory = std::aligned_alloc(kHugePage, rounded);
    if (!memory) throw std::bad_alloc();
    madvise(memory, rounded, MADV_HUGEPAGE);  // a hint: without it the pages are small
    return static_cast<T *>(memory);
}

template struct HugePageAllocator<char>;

namespace {

template <typename Text>
void appendLowerCase(Text &text, const QString &field) {
    const qsizetype start = qsizetype(text.size());
    text.resize(size_t(start + field.size()));
    char *out = text.data() + start;
    char16_t seen = 0;
    for (const QChar c : field) {
        const char16_t unit = c.unicode();
        seen |= unit;
        *out++ = char(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
    }
    if (seen >= 0x80) {  // not ASCII: the general (slower) conversion
        text.resize(size_t(start));
        const QByteArray lower = field.toLower().toUtf8();
        text.append(lower.constData(), size_t(lower.size()));
    }
    text.push_back('\0');  // no match spans two fields
}

// Where `needle` (not empty) first occurs in text[from, end), or npos: memchr to
// each candidate first byte, then a compare; memmem's set-up costs more than an
// entry's short text takes to scan.
size_t find(std::string_view text, size_t from, size_t end, std::string_view needle) {
    const char *data = text.data();
    while (from + needle.size() <= end) {
        const auto *candidate = static_cast<const char *>(memchr(data + from, needle[0], end - from - needle.size() + 1));
        if (!candidate) break;
        if (memcmp(candidate + 1, needle.data() + 1, needle.size() - 1) == 0) return size_t(candidate - data);
        from = size_t(candidate - data) + 1;
    }
    return std::string_view::npos;
}

}  // namespace

HistorySearchIndex::HistorySearchIndex(const QList<HistoryEntry> &entries) {
    size_t length = 0;
    for (const HistoryEntry &entry : entries) {
        length += size_t(entry.finalText.size() + entry.rawTranscript.size() + entry.styleName.size()) + 3;
    }
    m_text.reserve(length);
    m_ends.reserve(size_t(entries.size()));
    m_kinds.reserve(size_t(entries.size()));
    for (const HistoryEntry &entry : entries) {
        appendLowerCase(m_text, entry.finalText);
        appendLowerCase(m_text, entry.rawTranscript);
        appendLowerCase(m_text, entry.styleName);
        m_ends.push_back(quint32(m_text.size()));
        m_kinds.push_back(entry.kind);
    }
}

QList<HistoryEntry> HistorySelection::toList() const {
    QList<HistoryEntry> list;
    list.reserve(size());
    for (qsizetype position = 0; position < size(); ++position) list.append(at(position));
    return list;
}

HistorySelection HistorySearchIndex::search(const QList<HistoryEntry> &entries, std::optional<CaptureKind> kind,
                                            const QString &query) const {
    const std::string needle = query.trimmed().toLower().toStdString();
    if (needle.empty()) return all(entries, kind);
    std::shared_ptr<const Indexes> found = matching(needle);
    if (!kind) return HistorySelection(entries, std::move(found));
    auto ofKind = std::make_shared<Indexes>();
    for (const quint32 index : *found) {
        if (m_kinds[index] == *kind) ofKind->push_back(index);
    }
    return HistorySelection(entries, std::move(ofKind));
}

HistorySelection HistorySearchIndex::all(const QList<HistoryEntry> &entries, std::optional<CaptureKind> kind) {
    auto indexes = std::make_shared<Indexes>();
    indexes->reserve(size_t(entries.size()));
    for (qsizetype index = 0; index < entries.size(); ++index) {
        if (!kind || entries[index].kind == *kind) indexes->push_back(quint32(index));
    }
    return HistorySelection(entries, std::move(indexes));
}

std::shared_ptr<const HistorySearchIndex::Indexes> HistorySearchIndex::matching(const std::string &needle) const {
    while (!m_typed.empty() && needle.find(m_typed.back().needle) == std::string::npos) m_typed.pop_back();
    if (!m_typed.empty() && m_typed.back().needle == needle) return m_typed.back().matches;
    Found found = scan(needle, m_typed.empty() ? nullptr : &m_typed.back());
    constexpr size_t kKept = 8;  // each a list of matches: enough for a word being typed
    if (m_typed.size() == kKept) m_typed.erase(m_typed.begin());
    m_typed.push_back(std::move(found));
    return m_typed.back().matches;
}

HistorySearchIndex::Found HistorySearchIndex::scan(std::string needle, const Found *within) const {
    // Entry by entry: the search stops at an entry's first match.
    const std::string_view text(m_text);
    auto matches = std::make_shared<Indexes>();
    std::vector<quint32> firstAt;
    const size_t most = within ? within->matches->size() : m_ends.size();
    matches->reserve(most);
    firstAt.reserve(most);
    const auto look = [&](quint32 index, size_t from) {
        const size_t at = find(text, from, m_ends[index], needle);
        if (at != std::string_view::npos) {
            matches->push_back(index);
            firstAt.push_back(quint32(at));
        }
    };
    if (!within) {
        for (quint32 index = 0; index < m_ends.size(); ++index) look(index, index == 0 ? 0 : m_ends[index - 1]);
    } else {
        // Every match of a longer query is a match of the shorter one it contains; when
        // it extends that one at the end, it cannot occur before the shorter one's first match.
        const bool extendsAtEnd = needle.starts_with(within->needle);
        const size_t count = within->matches->size();
        for (size_t position = 0; position < count; ++position) {
            // The texts are far apart in memory: ask for the ones a few entries ahead.
            if (position + 16 < count) __builtin_prefetch(m_text.data() + within->firstAt[position + 16]);
            const quint32 index = (*within->matches)[position];
            look(index, extendsAtEnd ? within->firstAt[position] : index == 0 ? 0 : m_ends[index - 1]);
        }
    }
    return Found{std::move(needle), std::move(matches), std::move(firstAt)};
}

}  // namespace quillory
