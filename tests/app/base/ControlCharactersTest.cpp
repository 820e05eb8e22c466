/*
 * Feeds texts with terminal control sequences to two functions and compares both results row by
 * row. One function removes each sequence as a whole, parameters and payload included; the other
 * keeps every character but spells the controls out.
 */
#include "quillory/ControlCharacters.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

// Text as a model or a stored row may hold it: what is left once nothing in
// it can steer a terminal, and how a terminal is shown it.
struct ControlCase {
    std::string name;
    QString text;
    QString removed;
    QString escaped;
};

class ControlCharactersTest : public ::testing::TestWithParam<ControlCase> {};

// Both functions get the same text, so a row shows side by side what is lost and what is merely
// made visible.
TEST_P(ControlCharactersTest, EachSequenceGoesWholeOrIsSpelledOut) {
    const ControlCase &row = GetParam();
    EXPECT_EQ(ControlCharacters::removed(row.text), row.removed);
    EXPECT_EQ(ControlCharacters::escaped(row.text), row.escaped);
}

// In C++ a hex escape takes in every hex digit that follows, so the character after one must not
// be a digit or a letter from a to f; z is fine. When removing, CR LF becomes one line feed and a
// lone CR also becomes one, while escaping keeps the LF and spells out the CR.
INSTANTIATE_TEST_SUITE_P(
    Texts, ControlCharactersTest,
    ::testing::Values(
        ControlCase{"ColourAndReset", u"\x1b[1;31mred\x1b[0m!"_s, u"red!"_s, u"\\x1B[1;31mred\\x1B[0m!"_s},
        ControlCase{"TitleEndedByBell", u"a\x1b]0;title\x07z"_s, u"az"_s, u"a\\x1B]0;title\\x07z"_s},
        ControlCase{"TitleEndedByEscapeBackslash", u"a\x1b]2;t\x1b\\z"_s, u"az"_s, u"a\\x1B]2;t\\x1B\\z"_s},
        ControlCase{"UnterminatedStringEndsAtItsLine", u"a\x1b]0;title\nz"_s, u"a\nz"_s, u"a\\x1B]0;title\nz"_s},
        ControlCase{"DeviceControlString", u"a\x1bPq#0;2;0\x1b\\z"_s, u"az"_s, u"a\\x1BPq#0;2;0\\x1B\\z"_s},
        ControlCase{"C1ControlSequence", u"a\u009b2Jz"_s, u"az"_s, u"a\\x9B2Jz"_s},
        ControlCase{"C1OperatingSystemCommand", u"a\u009d0;t\u009cz"_s, u"az"_s, u"a\\x9D0;t\\x9Cz"_s},
        ControlCase{"CharacterSetAndKeypadEscapes", u"a\x1b(Bb\x1b=c"_s, u"abc"_s, u"a\\x1B(Bb\\x1B=c"_s},
        ControlCase{"EscapeAtTheEnd", u"a\x1b"_s, u"a"_s, u"a\\x1B"_s},
        ControlCase{"LineBreaksOfOtherSystemsBecomeLineFeeds", u"a\r\nb\rc\u0085d"_s, u"a\nb\nc\nd"_s,
                    u"a\\r\nb\\rc\\x85d"_s},
        ControlCase{"BellBackspaceDeleteAndInterrupt", u"a\x07\x08\x7f\x03z"_s, u"az"_s, u"a\\x07\\x08\\x7F\\x03z"_s},
        ControlCase{"TabAndLineFeedStay", u"a\tb\nc"_s, u"a\tb\nc"_s, u"a\tb\nc"_s},
        ControlCase{"BidiOverrideIsTextButShownSpelledOut", u"abc\u202edef"_s, u"abc\u202edef"_s,
                    u"abc\\u202Edef"_s},
        ControlCase{"OrdinaryTextIsUntouched", u"Café 中文 🚀 \\x1b"_s, u"Café 中文 🚀 \\x1b"_s,
                    u"Café 中文 🚀 \\x1b"_s}),
    test::CaseName());

}  // namespace
