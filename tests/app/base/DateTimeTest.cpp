#include "base/DateTime.h"
#include "channel/Errors.h"
#include "support/Await.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

using namespace quillory;
using namespace Qt::StringLiterals;

// The suite runs with TZ set to central European time (UTC+1, UTC+2 in summer).

namespace {

struct Parsed {
    const char *name;
    const char16_t *text;
    const char16_t *utc;  // expected UTC form; null when the text must not parse
};

class DateTimeParse : public ::testing::TestWithParam<Parsed> {};

TEST_P(DateTimeParse, ReadsIso8601) {
    const auto parsed = DateTime::tryParse(QString::fromUtf16(GetParam().text));
    if (!GetParam().utc) {
        EXPECT_FALSE(parsed.has_value());
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toUtcIso8601(), QString::fromUtf16(GetParam().utc));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DateTimeParse,
    ::testing::Values(
        Parsed{"hostSecondPrecision", u"2025-03-04T09:15:27Z", u"2025-03-04T09:15:27.000Z"},
        Parsed{"storedMilliseconds", u"2025-03-04T09:15:27.123Z", u"2025-03-04T09:15:27.123Z"},
        Parsed{"storedMicroseconds", u"2025-03-04T09:15:27.000250Z", u"2025-03-04T09:15:27.000250Z"},
        Parsed{"extraFractionDigitsTruncated", u"2025-03-04T09:15:27.1234567Z", u"2025-03-04T09:15:27.123456Z"},
        Parsed{"localWinterTime", u"2025-03-04T10:15:27", u"2025-03-04T09:15:27.000Z"},
        Parsed{"localSummerTime", u"2025-07-04 10:15:27", u"2025-07-04T08:15:27.000Z"},
        Parsed{"explicitOffset", u"2025-03-04T10:15:27+05:30", u"2025-03-04T04:45:27.000Z"},
        Parsed{"negativeOffsetAcrossMidnight", u"2025-03-04T22:00:00-0300", u"2025-03-05T01:00:00.000Z"},
        Parsed{"compactForm", u"20250304T091527,5Z", u"2025-03-04T09:15:27.500Z"},
        Parsed{"dateOnlyIsLocalMidnight", u"2025-03-04", u"2025-03-03T23:00:00.000Z"},
        Parsed{"leapDay", u"2024-02-29T12:00:00Z", u"2024-02-29T12:00:00.000Z"},
        Parsed{"beforeTheEpoch", u"1969-12-31T23:59:59.999Z", u"1969-12-31T23:59:59.999Z"},
        Parsed{"notADate", u"yesterday", nullptr},
        Parsed{"emptyText", u"", nullptr},
        Parsed{"noLeapDay", u"2025-02-29T12:00:00Z", nullptr},
        Parsed{"monthThirteen", u"2025-13-01T00:00:00Z", nullptr},
        Parsed{"minuteSixty", u"2025-03-04T09:60:00Z", nullptr},
        Parsed{"trailingText", u"2025-03-04T09:15:27Z and more", nullptr}),
    test::CaseName());

TEST(DateTime, WritesLocalTimeAsUtc) {
    // 10:15:27 on 4 March 2025, one hour east of UTC.
    const QDateTime local(QDate(2025, 3, 4), QTime(10, 15, 27), Qt::LocalTime);
    const DateTime instant = DateTime::fromMicrosecondsSinceEpoch(local.toMSecsSinceEpoch() * 1000);
    EXPECT_EQ(instant.toUtcIso8601(), u"2025-03-04T09:15:27.000Z"_s);
    EXPECT_EQ(instant.toLocal(), local);
}

TEST(DateTime, ParseFailureIsAFormatException) {
    {
        const auto error = test::thrown<FormatException>([&] { DateTime::parse(u"soon"_s); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->what(), "FormatException: Invalid date format\nsoon");
    }
}

}  // namespace
