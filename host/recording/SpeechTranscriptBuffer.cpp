/*
 * Builds one running transcript from recognition results that may revise, shorten or restart what
 * came before. `update` merges a result into the current segment, using piece timestamps where it
 * has them and word comparison otherwise, and a final result freezes that segment into the
 * completed list. `transcript` joins the frozen segments with the current one and leaves out words
 * the recognizer repeats across the boundary. Comparisons work on lower-cased words without
 * punctuation, while the text returned keeps its original form.
 */
#include "SpeechTranscriptBuffer.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

// A new result starting this much later than the current segment did is not a
// revision of the same utterance.
constexpr double kSameStartTolerance = 0.35;
// Old pieces must have ended this long before the new result began to be kept.
constexpr double kRetainedGap = 0.05;
// Overlaps of up to three words stay in the text, because people do repeat short phrases.
constexpr int kMinimumReplayWords = 4;

bool isWordScalar(char32_t scalar) {
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Marks count as word scalars, so an "e" followed by a combining accent is still one word
// character. A cluster with any other scalar, such as an emoji or punctuation, separates words.
bool isWordCharacter(QStringView cluster) {
    const QList<uint> scalars = cluster.toUcs4();
    return !scalars.isEmpty()
           && std::all_of(scalars.begin(), scalars.end(), [](uint s) { return isWordScalar(char32_t(s)); });
}

// Normalizing makes a composed "é" equal to "e" plus a combining accent.
QString normalisedWord(QStringView word) {
    return word.toString().toLower().normalized(QString::NormalizationForm_C);
}

// The list must not be empty. Its order is not relied on.
double earliestStart(const QList<SpeechTranscriptPiece> &pieces) {
    double earliest = pieces.front().timestamp;
    for (const SpeechTranscriptPiece &piece : pieces) earliest = std::min(earliest, piece.timestamp);
    return earliest;
}

}  // namespace

// Ranges are half-open UTF-16 offsets: "Hi, you" gives {0, 2} and {4, 7}. An apostrophe splits a
// word, so "don't" counts as two.
QList<SpeechTranscriptBuffer::WordRange> SpeechTranscriptBuffer::wordRanges(const QString &text) {
    QList<WordRange> ranges;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    constexpr qsizetype none = -1;
    qsizetype start = 0;
    qsizetype wordStart = none;
    for (qsizetype end = clusters.toNextBoundary(); end != -1; end = clusters.toNextBoundary()) {
        const bool word = isWordCharacter(QStringView(text).sliced(start, end - start));
        if (word && wordStart == none) wordStart = start;
        if (!word && wordStart != none) {
            ranges.append({wordStart, start});
            wordStart = none;
        }
        start = end;
    }
    // A word that runs to the end of the text has no separator to close it.
    if (wordStart != none) ranges.append({wordStart, text.size()});
    return ranges;
}

QStringList SpeechTranscriptBuffer::words(const QString &text) {
    QStringList result;
    for (const WordRange &range : wordRanges(text)) {
        result << normalisedWord(QStringView(text).sliced(range.start, range.end - range.start));
    }
    return result;
}

QString SpeechTranscriptBuffer::removingBoundaryReplay(const QString &text, const QString &previous) {
    const QStringList previousWords = words(previous);
    const QList<WordRange> ranges = wordRanges(text);
    QStringList textWords;
    for (const WordRange &range : ranges) {
        textWords << normalisedWord(QStringView(text).sliced(range.start, range.end - range.start));
    }

    const qsizetype longest = std::min(textWords.size(), previousWords.size());
    // Tries the longest overlap first. After "we can go to the shop", the text "go to the shop
    // today" fails at five words, matches at four and leaves "today".
    for (qsizetype k = longest; k >= kMinimumReplayWords; --k) {
        if (previousWords.sliced(previousWords.size() - k) != textWords.first(k)) continue;
        // The whole text is a replay; there is also no `ranges[k]` to cut at.
        if (k == textWords.size()) return QString();
        return text.sliced(ranges[k].start).trimmed();
    }
    return text.trimmed();
}

QString SpeechTranscriptBuffer::join(const QString &first, const QString &second) {
    QStringList parts;
    for (const QString &part : {first.trimmed(), second.trimmed()}) {
        if (!part.isEmpty()) parts << part;
    }
    return parts.join(u' ');
}

// True when the new text opens with the same words, up to three, and has more than half as many
// words as the old. Six old words against three new ones is already too short.
bool SpeechTranscriptBuffer::looksLikeFullRevision(const QString &oldText, const QString &newText) {
    const QStringList oldWords = words(oldText);
    const QStringList newWords = words(newText);
    if (oldWords.size() >= 2 * newWords.size()) return false;
    const qsizetype k = std::min<qsizetype>({3, oldWords.size(), newWords.size()});
    return k >= 1 && oldWords.first(k) == newWords.first(k);
}

// Eight words shrinking to four is a regression; shrinking to five is not. Old texts under four
// words can always be replaced.
bool SpeechTranscriptBuffer::isDrasticRegression(const QString &oldText, const QString &newText) {
    const qsizetype oldCount = words(oldText).size();
    const qsizetype newCount = words(newText).size();
    return oldCount >= 4 && newCount >= 1 && oldCount >= 2 * newCount;
}

QString SpeechTranscriptBuffer::transcript() const {
    QStringList completed;
    for (const QString &segment : completedSegments) {
        if (const QString trimmed = segment.trimmed(); !trimmed.isEmpty()) completed << trimmed;
    }
    const QString frozen = completed.join(u' ');
    // The replay is cut only from the returned text; `currentSegment` stays whole for comparison
    // with the next result.
    return join(frozen, removingBoundaryReplay(currentSegment, frozen));
}

QString SpeechTranscriptBuffer::update(const QString &text, const QList<SpeechTranscriptPiece> &pieces,
                                       bool isFinal) {
    const QString trimmed = text.trimmed();
    // An empty result leaves the segment alone, but if final it still closes it below.
    if (!trimmed.isEmpty()) updateCurrentSegment(trimmed, pieces);
    const QString merged = transcript();
    if (isFinal) finalizeCurrentSegment();
    return merged;
}

void SpeechTranscriptBuffer::updateCurrentSegment(const QString &text, const QList<SpeechTranscriptPiece> &pieces) {
    if (currentSegment.isEmpty()) {
        currentSegment = text;
        currentPieces = pieces;
        return;
    }
    if (!currentPieces.isEmpty() && !pieces.isEmpty()) {
        const double previousStart = earliestStart(currentPieces);
        const double newStart = earliestStart(pieces);
        if (newStart > previousStart + kSameStartTolerance) {
            if (looksLikeFullRevision(currentSegment, text)) {
                // The same words, re-timed.
                currentSegment = text;
                currentPieces = pieces;
                return;
            }
            // The recognizer dropped the beginning: keep what ended before the new result began.
            QList<SpeechTranscriptPiece> retained;
            QStringList retainedWords;
            for (const SpeechTranscriptPiece &piece : currentPieces) {
                // With a new start of 2.0, a piece ending at 1.9 is kept and one ending at 1.97 is
                // dropped, as the new result may cover the same sound.
                if (piece.timestamp + piece.duration < newStart - kRetainedGap) {
                    retained << piece;
                    retainedWords << piece.text;
                }
            }
            const QString retainedText = retainedWords.join(u' ').trimmed();
            if (!retainedText.isEmpty()) {
                currentSegment = join(retainedText, text);
                // The kept pieces stay in front so that the segment's earliest start remains the
                // old one. The next result that begins late is then recognized as missing its
                // beginning again.
                currentPieces = retained + pieces;
                return;
            }
        }
    }
    // Reached without usable timestamps, with a similar start, or when no old piece could be kept.
    // A sudden collapse is ignored, and the longer text and its pieces stay.
    if (isDrasticRegression(currentSegment, text)) return;
    currentSegment = text;
    currentPieces = pieces;
}

QString SpeechTranscriptBuffer::finalizeCurrentSegment() {
    // Taken before the segment moves, so the caller gets the transcript including it.
    const QString before = transcript();
    if (currentSegment.isEmpty()) return before;
    const QString tail = removingBoundaryReplay(currentSegment, completedSegments.join(u' '));
    // A segment that only repeated the completed text adds nothing.
    if (!tail.isEmpty()) completedSegments << tail;
    currentSegment.clear();
    currentPieces.clear();
    return before;
}

}  // namespace quillory::host
