#include "quillory/ControlCharacters.h"

namespace quillory::ControlCharacters {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t escape = 0x1B;
constexpr char16_t bell = 0x07;
constexpr char16_t controlSequenceIntroducer = 0x9B;  // C1 form of ESC [
constexpr char16_t stringTerminator = 0x9C;          // C1 form of ESC backslash
constexpr char16_t nextLine = 0x85;

bool inRange(char16_t character, char16_t first, char16_t last) { return character >= first && character <= last; }

// Where a control sequence whose introducer ends before `from` ends: parameter
// and intermediate bytes, then one final byte.
qsizetype afterControlSequence(const QString &text, qsizetype from) {
    qsizetype at = from;
    while (at < text.size() && inRange(text[at].unicode(), 0x30, 0x3F)) ++at;
    while (at < text.size() && inRange(text[at].unicode(), 0x20, 0x2F)) ++at;
    if (at < text.size() && inRange(text[at].unicode(), 0x40, 0x7E)) ++at;
    return at;
}

// Where a command string (OSC, DCS, …) that starts at `from` ends: past its
// terminator (BEL, ESC backslash or ST), or before the line break or the
// escape that cuts it short.
qsizetype afterControlString(const QString &text, qsizetype from) {
    for (qsizetype at = from; at < text.size(); ++at) {
        const char16_t character = text[at].unicode();
        if (character == bell || character == stringTerminator) return at + 1;
        if (character == escape) return at + 1 < text.size() && text[at + 1] == u'\\' ? at + 2 : at;
        if (character == u'\n' || character == u'\r') return at;
    }
    return text.size();
}

bool startsControlString(char16_t character) {
    return character == 0x90 || character == 0x98 || character == 0x9D || character == 0x9E || character == 0x9F;
}

// Where an escape sequence whose ESC stands just before `from` ends.
qsizetype afterEscape(const QString &text, qsizetype from) {
    if (from >= text.size()) return from;
    const char16_t next = text[from].unicode();
    if (next == u'[') return afterControlSequence(text, from + 1);
    if (next == u']' || next == u'P' || next == u'X' || next == u'^' || next == u'_') {
        return afterControlString(text, from + 1);
    }
    qsizetype at = from;
    while (at < text.size() && inRange(text[at].unicode(), 0x20, 0x2F)) ++at;  // intermediate bytes
    if (at < text.size() && inRange(text[at].unicode(), 0x30, 0x7E)) ++at;      // the final byte
    return at;
}

}  // namespace

bool isControl(char32_t character) {
    if (character == u'\t' || character == u'\n') return false;
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

bool isBidiControl(char32_t character) {
    return (character >= 0x202A && character <= 0x202E) || (character >= 0x2066 && character <= 0x2069);
}

QString removed(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const char16_t character = text[at].unicode();
        if (character == u'\r') {
            kept += u'\n';
            at += at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
        } else if (character == nextLine) {
            kept += u'\n';
            ++at;
        } else if (character == escape) {
            at = afterEscape(text, at + 1);
        } else if (character == controlSequenceIntroducer) {
            at = afterControlSequence(text, at + 1);
        } else if (startsControlString(character)) {
            at = afterControlString(text, at + 1);
        } else {
            if (!isControl(character)) kept += text[at];
            ++at;
        }
    }
    return kept;
}

QString escaped(const QString &text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code == u'\r') {
            shown += u"\\r"_s;
        } else if (isControl(code)) {
            shown += u"\\x"_s + QString::number(code, 16).toUpper().rightJustified(2, u'0');
        } else if (isBidiControl(code)) {
            shown += u"\\u"_s + QString::number(code, 16).toUpper();
        } else {
            shown += character;
        }
    }
    return shown;
}

}  // namespace quillory::ControlCharacters
