/*
 * Exercises the buffer that turns a stream of partial and final recognition results into one
 * transcript. An update either revises the current segment, extends it after a dropped beginning,
 * or is ignored as a regression; a final one freezes the segment into the completed list. The
 * static helpers for words, replays and regressions are tested first, then their combined effect
 * on a buffer's state. Timing decides several cases, so most inputs come with pieces that carry a
 * start and a duration in seconds.
 */
#include "recording/SpeechTranscriptBuffer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

using Buffer = SpeechTranscriptBuffer;
using Pieces = QList<SpeechTranscriptPiece>;

// Pieces for the words of `text`, starting at `start`, each 0.2 s long and 0.3 s apart.
Pieces timed(const QString &text, double start) {
    Pieces pieces;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The step from start to start is 0.3 s, which leaves a gap of 0.1 s after each word: from
        // 0.0 the second word runs from 0.3 to 0.5.
        pieces.append({word, start, 0.2});
        start += 0.3;
    }
    return pieces;
}

TEST(SpeechTranscriptBufferWords, SplitsOnEverythingButLettersMarksAndDigits) {
    // Words come back in lower case, and the apostrophe and hyphen split them, so "Don't" counts
    // as two words wherever words are counted.
    EXPECT_EQ(Buffer::words(u"Don't e-mail Zoë, 3rd time!"_s),
              QStringList({u"don"_s, u"t"_s, u"e"_s, u"mail"_s, u"zoë"_s, u"3rd"_s, u"time"_s}));
    EXPECT_EQ(Buffer::words(u"你好 世界"_s), QStringList({u"你好"_s, u"世界"_s}));
    // A decomposed "é" (e + combining accent) is one word character and equals the composed one.
    EXPECT_EQ(Buffer::words(u"Cafe\u0301"_s), Buffer::words(u"café"_s));
    // An emoji separates words like punctuation does.
    EXPECT_EQ(Buffer::words(u"good👍job"_s), QStringList({u"good"_s, u"job"_s}));
    EXPECT_TRUE(Buffer::words(u" ... "_s).isEmpty());
    // Ranges are half open and index the original text: "hi" occupies 2 and 3, the comma and space
    // 4 and 5, and "you" 6 to 8.
    EXPECT_EQ(Buffer::wordRanges(u"  hi, you"_s), QList<Buffer::WordRange>({{2, 4}, {6, 9}}));
}

TEST(SpeechTranscriptBufferJoin, TrimsAndDropsEmptyParts) {
    EXPECT_EQ(Buffer::join(u"x "_s, u" y"_s), u"x y"_s);
    EXPECT_EQ(Buffer::join(u""_s, u"  y "_s), u"y"_s);
    EXPECT_EQ(Buffer::join(u" "_s, u""_s), u""_s);
}

struct Replay {
    const char *name;
    const char16_t *previous;
    const char16_t *text;
    const char16_t *expected;
};

class SpeechTranscriptBufferReplay : public ::testing::TestWithParam<Replay> {};

TEST_P(SpeechTranscriptBufferReplay, DropsOnlyReplaysOfFourOrMoreWords) {
    // The text comes first and the previous transcript second, the reverse of the order in the
    // row.
    EXPECT_EQ(Buffer::removingBoundaryReplay(QString::fromUtf16(GetParam().text), QString::fromUtf16(GetParam().previous)),
              QString::fromUtf16(GetParam().expected));
}

// An overlap is the end of the previous text repeated at the start of the new one. In
// threeWordsStay it is just "by friday", two words, which a speaker may well have repeated, so
// nothing is cut. In longestOverlapWins four words would match too, but would leave "a b c d e";
// the eight-word match leaves "e". Punctuation after the replay goes with it, as with the comma
// before "thanks".
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechTranscriptBufferReplay,
    ::testing::Values(
        Replay{"sixWords", u"please send the report to anna by friday", u"the report to anna by friday morning",
               u"morning"},
        Replay{"threeWordsStay", u"please send the report to anna by friday", u"by friday morning",
               u"by friday morning"},
        Replay{"caseAndPunctuationIgnored", u"Please send it to Anna, by Friday.", u"to anna by friday, thanks",
               u"thanks"},
        Replay{"wholeTextReplayed", u"send it to anna by friday", u"to Anna by Friday.", u""},
        Replay{"longestOverlapWins", u"a b c d a b c d", u"a b c d a b c d e", u"e"},
        Replay{"noOverlap", u"one two three four", u"  five six seven eight ", u"five six seven eight"}),
    quillory::test::CaseName());

TEST(SpeechTranscriptBufferHeuristics, RevisionAndRegression) {
    EXPECT_TRUE(Buffer::looksLikeFullRevision(u"we should meet"_s, u"we should meet today"_s));
    EXPECT_FALSE(Buffer::looksLikeFullRevision(u"we should meet"_s, u"they should meet"_s));
    EXPECT_FALSE(Buffer::looksLikeFullRevision(u"one two three four"_s, u"one two"_s));  // 4 is not < 2*2
    EXPECT_FALSE(Buffer::looksLikeFullRevision(u""_s, u"one"_s));
    // Six words to two is a drastic loss, but three to one, the same ratio, is not: a short
    // segment may still be rewritten. A text without words does not count as a regression either.
    EXPECT_TRUE(Buffer::isDrasticRegression(u"one two three four five six"_s, u"one two"_s));
    EXPECT_FALSE(Buffer::isDrasticRegression(u"one two three"_s, u"one"_s));
    EXPECT_FALSE(Buffer::isDrasticRegression(u"one two three four"_s, u"..."_s));
}

TEST(SpeechTranscriptBuffer, BlankResultsChangeNothing) {
    Buffer buffer;
    buffer.update(u"hello there"_s, timed(u"hello there"_s, 0), false);
    // A blank result still returns the transcript, so a caller can show the return value without
    // checking for it.
    EXPECT_EQ(buffer.update(u"  \n "_s, {}, false), u"hello there"_s);
    EXPECT_EQ(buffer.currentPieces.size(), 2);
}

TEST(SpeechTranscriptBuffer, ARetimedRevisionReplacesTheSegment) {
    Buffer buffer;
    buffer.update(u"we should meet"_s, timed(u"we should meet"_s, 0.0), false);
    // The new start of 0.5 s is past the tolerance, which alone would mean a dropped beginning and
    // keep the old "we" in front. The matching opening words mark it as a full revision, so the
    // four new pieces replace the three old ones.
    EXPECT_EQ(buffer.update(u"we should meet today"_s, timed(u"we should meet today"_s, 0.5), false),
              u"we should meet today"_s);
    EXPECT_EQ(buffer.currentPieces.size(), 4);
}

TEST(SpeechTranscriptBuffer, ADroppedBeginningKeepsThePiecesThatEndedBefore) {
    Buffer buffer;
    buffer.update(u"we should meet on tuesday at noon"_s,
                  {{u"we"_s, 0.0, 0.2}, {u"should"_s, 0.3, 0.2}, {u"meet"_s, 0.6, 0.2}, {u"on"_s, 0.9, 0.1},
                   {u"tuesday"_s, 1.1, 0.4}, {u"at"_s, 1.6, 0.1}, {u"noon"_s, 1.8, 0.3}},
                  false);
    // The result starts at 1.6 s. "tuesday" ended at 1.5 and stays with the four words before it,
    // while the old "at" and "noon" are replaced by the new pieces.
    const QString merged = buffer.update(u"at noon to discuss"_s, timed(u"at noon to discuss"_s, 1.6), false);
    EXPECT_EQ(merged, u"we should meet on tuesday at noon to discuss"_s);
    EXPECT_EQ(buffer.currentPieces.size(), 5 + 4);
}

TEST(SpeechTranscriptBuffer, AStartWithinToleranceIsARevisionOfTheSameUtterance) {
    Buffer buffer;
    // "one" ends at 0.2 s and "two" at 0.5 s, so for a result starting at 0.36 s "one" is the sole
    // piece that ended before it. The ignored result in between must leave these pieces untouched.
    buffer.update(u"one two three four five six"_s, timed(u"one two three four five six"_s, 0.0), false);
    // Exactly 0.35 s later: not a dropped beginning; and a drastic regression, so ignored.
    EXPECT_EQ(buffer.update(u"five six"_s, timed(u"five six"_s, 0.35), false), u"one two three four five six"_s);
    // Just past the tolerance: a dropped beginning, with the pieces that ended before kept.
    EXPECT_EQ(buffer.update(u"five six"_s, timed(u"five six"_s, 0.36), false), u"one five six"_s);
}

TEST(SpeechTranscriptBuffer, DrasticRegressionsAreIgnored) {
    Buffer buffer;
    buffer.update(u"one two three four five six"_s, timed(u"one two three four five six"_s, 0), false);
    EXPECT_EQ(buffer.update(u"one two"_s, timed(u"one two"_s, 0), false), u"one two three four five six"_s);

    Buffer shortOne;
    shortOne.update(u"one two three"_s, timed(u"one two three"_s, 0), false);
    // The segment has three words, too few for the regression rule, so the shorter text replaces
    // it.
    EXPECT_EQ(shortOne.update(u"one"_s, timed(u"one"_s, 0), false), u"one"_s);
}

TEST(SpeechTranscriptBuffer, ReplayedBoundariesAreRemovedWhenReadAndWhenFrozen) {
    Buffer buffer;
    buffer.update(u"please send the report to anna by friday"_s, {}, true);
    EXPECT_EQ(buffer.completedSegments, QStringList({u"please send the report to anna by friday"_s}));
    // The six replayed words are cut while the segment is still current, so a reader does not see
    // them twice before it is frozen.
    EXPECT_EQ(buffer.update(u"the report to anna by friday morning"_s, {}, false),
              u"please send the report to anna by friday morning"_s);
    buffer.finalizeCurrentSegment();
    EXPECT_EQ(buffer.completedSegments.last(), u"morning"_s);

    // A segment made only of replayed words leaves no trace.
    buffer.update(u"anna by friday morning"_s, {}, false);
    // The last completed segment is just "morning", so the four-word replay is found only when the
    // completed segments are compared as one joined text.
    EXPECT_EQ(buffer.transcript(), u"please send the report to anna by friday morning"_s);
    buffer.finalizeCurrentSegment();
    EXPECT_EQ(buffer.completedSegments.size(), 2);
}

TEST(SpeechTranscriptBuffer, AFinalResultReturnsTheTranscriptFromBeforeFreezing) {
    Buffer buffer;
    const QString returned = buffer.update(u"first part"_s, timed(u"first part"_s, 0), true);
    EXPECT_EQ(returned, u"first part"_s);
    // Freezing moves the words from the current segment to the completed ones, and reading the
    // transcript afterwards must give the same text.
    EXPECT_EQ(buffer.transcript(), returned);
    EXPECT_TRUE(buffer.currentSegment.isEmpty());
    EXPECT_TRUE(buffer.currentPieces.isEmpty());

    const Buffer before = buffer;
    EXPECT_EQ(buffer.finalizeCurrentSegment(), u"first part"_s);  // empty current segment: no change
    EXPECT_EQ(buffer.completedSegments, before.completedSegments);

    // Times start at 0 again here: the frozen segment's pieces are gone, so the new ones are not
    // compared with them.
    buffer.update(u"second part"_s, timed(u"second part"_s, 0), false);
    EXPECT_EQ(buffer.transcript(), u"first part second part"_s);
}

}  // namespace
