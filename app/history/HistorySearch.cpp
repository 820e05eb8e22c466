#include "HistorySearch.h"

#include <algorithm>
#include <cstring>

namespace quillory {

namespace {

void appendLowerCase(std::string &text, const QString &field) {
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
        text += field.toLower().toStdString();
    }
    text.push_back('\0');  // no match spans two fields
}

}  // namespace

HistorySearchIndex::HistorySearchIndex(const QList<HistoryEntry> &entries) {
    size_t length = 0;
    for (const HistoryEntry &entry : entries) {
        length += size_t(entry.finalText.size() + entry.rawTranscript.size() + entry.styleName.size()) + 3;
    }
    m_text.reserve(length);
    m_ends.reserve(size_t(entries.size()));
    for (const HistoryEntry &entry : entries) {
        appendLowerCase(m_text, entry.finalText);
        appendLowerCase(m_text, entry.rawTranscript);
        appendLowerCase(m_text, entry.styleName);
        m_ends.push_back(m_text.size());
    }
}

QList<HistoryEntry> HistorySelection::toList() const {
    QList<HistoryEntry> list;
    list.reserve(size());
    for (const qsizetype index : m_indexes) list.append(m_entries[index]);
    return list;
}

HistorySelection HistorySearchIndex::search(const QList<HistoryEntry> &entries, std::optional<CaptureKind> kind,
                                            const QString &query) const {
    const std::string needle = query.trimmed().toLower().toStdString();
    std::vector<qsizetype> matching;
    const auto accept = [&](qsizetype index) {
        if (!kind || entries[index].kind == *kind) matching.push_back(index);
    };
    if (needle.empty()) {
        matching.reserve(size_t(entries.size()));
        for (qsizetype index = 0; index < entries.size(); ++index) accept(index);
        return HistorySelection(entries, std::move(matching));
    }
    size_t from = 0;
    while (from < m_text.size()) {
        const void *hit = memmem(m_text.data() + from, m_text.size() - from, needle.data(), needle.size());
        if (!hit) break;
        const size_t position = size_t(static_cast<const char *>(hit) - m_text.data());
        const auto end = std::upper_bound(m_ends.begin(), m_ends.end(), position);
        accept(end - m_ends.begin());
        from = *end;  // on to the next entry
    }
    return HistorySelection(entries, std::move(matching));
}

}  // namespace quillory
