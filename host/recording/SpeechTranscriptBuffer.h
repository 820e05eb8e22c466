#pragma once

#include "platform/SpeechTranscriptPiece.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quillory::host {

// Merges the live recognizer's unruly stream of partial results (revisions,
// dropped beginnings, momentary collapses, words repeated after a restart) into
// one steadily growing transcript. A plain value: text in, text out.
struct SpeechTranscriptBuffer {
    struct WordRange {
        qsizetype start = 0;  // index of the word's first code unit
        qsizetype end = 0;    // one past its last code unit

        friend bool operator==(const WordRange &, const WordRange &) = default;
    };

    QStringList completedSegments;  // frozen segments, oldest first, never empty texts
    QString currentSegment;         // merged text of the running recognition request
    QList<SpeechTranscriptPiece> currentPieces;

    // Feeds one recognition result; returns the transcript after merging and
    // before freezing (which a final result triggers).
    QString update(const QString &text, const QList<SpeechTranscriptPiece> &pieces, bool isFinal);
    // Freezes the current segment; returns the transcript from before.
    QString finalizeCurrentSegment();
    // Completed segments plus the current one, without a replayed boundary.
    QString transcript() const;

    // A word is a maximal run of user-perceived characters made only of
    // letters, marks and digits.
    static QList<WordRange> wordRanges(const QString &text);
    // The words, lowercased and canonically normalised for comparison.
    static QStringList words(const QString &text);
    // `text` without a leading run of four or more words that repeats the end
    // of `previous`, trimmed.
    static QString removingBoundaryReplay(const QString &text, const QString &previous);
    // Both trimmed, empty ones dropped, joined with one space.
    static QString join(const QString &first, const QString &second);
    static bool looksLikeFullRevision(const QString &oldText, const QString &newText);
    static bool isDrasticRegression(const QString &oldText, const QString &newText);

private:
    void updateCurrentSegment(const QString &text, const QList<SpeechTranscriptPiece> &pieces);
};

}  // namespace quillory::host
