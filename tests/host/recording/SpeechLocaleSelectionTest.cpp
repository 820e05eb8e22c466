/*
 * Pins down which locale speech recognition is given for a language preference, the input sources,
 * the current locale and a list of preferred languages. A table runs the whole decision, and a
 * second test feeds single identifiers to the Chinese and English mappings. Both mappings answer
 * with an empty optional for a language they do not cover.
 */
#include "recording/SpeechLocaleSelection.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

struct Selection {
    const char *name;
    QString preference;
    QStringList inputSources;
    QString currentLocale;
    QStringList preferred;
    QString expected;
};

class LocaleSelection : public ::testing::TestWithParam<Selection> {};

TEST_P(LocaleSelection, FollowsTheDecisionTable) {
    const Selection &row = GetParam();
    EXPECT_EQ(SpeechLocaleSelection::localeIdentifier(row.preference, row.inputSources, row.currentLocale,
                                                           row.preferred),
              row.expected);
}

// Under auto, an English or Chinese input source beats the current locale, and candidates in other
// languages are passed over: in autoFromPreferred de, de_DE and de-DE are skipped until en-AU
// matches. The preference must match exactly, so ZH ends at en-US even though the locale is zh_CN.
INSTANTIATE_TEST_SUITE_P(
    Table, LocaleSelection,
    ::testing::Values(
        Selection{"zhFromPreferred", u"zh"_s, {}, u"en_US"_s, {u"en-US"_s, u"zh-Hant-TW"_s}, u"zh-TW"_s},
        Selection{"zhWithoutChinese", u"zh"_s, {u"zh-Hans"_s}, u"en_US"_s, {u"en-US"_s}, u"zh-CN"_s},
        Selection{"autoInputSourceWins", u"auto"_s, {u"zh-Hans"_s}, u"en_GB"_s, {}, u"zh-CN"_s},
        Selection{"autoEnglishInputSource", u"auto"_s, {u"en"_s}, u"de_DE"_s, {u"de-DE"_s}, u"en-US"_s},
        Selection{"autoFromPreferred", u"auto"_s, {u"de"_s}, u"de_DE"_s, {u"de-DE"_s, u"en-AU"_s}, u"en-AU"_s},
        Selection{"autoNothingKnown", u"auto"_s, {u"de"_s}, u"fr_FR"_s, {u"fr-FR"_s, u"de-DE"_s}, u"en-US"_s},
        Selection{"enFromLocale", u"en"_s, {u"zh-Hans"_s}, u"en_IE"_s, {}, u"en-IE"_s},
        Selection{"enFromPreferred", u"en"_s, {}, u"fr_FR"_s, {u"fr-FR"_s, u"en-CA"_s}, u"en-CA"_s},
        Selection{"preferenceIsCaseSensitive", u"ZH"_s, {}, u"zh_CN"_s, {}, u"en-US"_s},
        Selection{"emptyCandidatesSkipped", u"auto"_s, {u""_s, u"--"_s}, u"_"_s, {u"yue-Hant-HK"_s}, u"yue-CN"_s}),
    quillory::test::CaseName());

TEST(LocaleSelection, MapsCandidates) {
    using namespace SpeechLocaleSelection;
    // Without a region the script decides, so zh-Hant gives zh-TW; zh-Hans-SG gives zh-CN although
    // its region is SG. A nullptr stands for no mapping at all.
    const std::pair<const char16_t *, const char16_t *> chinese[] = {
        {u"zh-Hant-HK", u"zh-HK"}, {u"zh_TW", u"zh-TW"}, {u"zh-Hant", u"zh-TW"}, {u"zh-Hans-SG", u"zh-CN"},
        {u"zh", u"zh-CN"}, {u"yue-Hant-HK", u"yue-CN"}, {u"en-US", nullptr}, {u"", nullptr}, {u"-_-", nullptr},
    };
    for (const auto &[candidate, expected] : chinese) {
        const auto result = chineseLocaleIdentifier(QString::fromUtf16(candidate));
        EXPECT_EQ(result, expected ? std::optional(QString::fromUtf16(expected)) : std::nullopt)
            << QString::fromUtf16(candidate).toStdString();
    }
    // A region such as 150 or DE becomes en-US instead of failing, and EN_za shows that neither
    // letter case nor the underscore matters.
    const std::pair<const char16_t *, const char16_t *> english[] = {
        {u"en_GB", u"en-GB"}, {u"en-Latn-IN", u"en-IN"}, {u"en", u"en-US"}, {u"en-150", u"en-US"},
        {u"en-DE", u"en-US"}, {u"EN_za", u"en-ZA"}, {u"fr-CA", nullptr}, {u"", nullptr},
    };
    for (const auto &[candidate, expected] : english) {
        const auto result = englishLocaleIdentifier(QString::fromUtf16(candidate));
        EXPECT_EQ(result, expected ? std::optional(QString::fromUtf16(expected)) : std::nullopt)
            << QString::fromUtf16(candidate).toStdString();
    }
}

}  // namespace
