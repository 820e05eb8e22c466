#include "channel/Errors.h"
#include "io/JsonReader.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

struct JsonCase {
    const char *name;
    QByteArray text;
    const char *expected;  // the compact form read, or the start of the failure's text
};

class JsonReading : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonReading, ReadsTheValueOrSaysWhyNot) {
    QString outcome;
    try {
        outcome = QString::fromStdString(JsonReader::parse(GetParam().text).dump());
    } catch (const FormatException &error) {
        outcome = error.displayText();
    }
    EXPECT_TRUE(outcome.startsWith(QString::fromUtf8(GetParam().expected))) << outcome.toStdString();
}

QByteArray nestedArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonReading,
    ::testing::Values(
        JsonCase{"KeysInFileOrder", R"({"b":1,"a":{"d":[true,null],"c":"x"}})", R"({"b":1,"a":{"d":[true,null],"c":"x"}})"},
        JsonCase{"RepeatedKeyKeepsItsPlaceAndLastValue", R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        JsonCase{"Scalars", R"([-1,18446744073709551615,0.5,"\u00e9"])", "[-1,18446744073709551615,0.5,\"\xc3\xa9\"]"},
        JsonCase{"NestedToTheLimit", nestedArrays(256), "[[[[[[[[[["},
        JsonCase{"NestedPastTheLimit", nestedArrays(257), "FormatException: the JSON is nested deeper than 256 levels"},
        JsonCase{"DeeplyNestedObjects", QByteArray(100'000, '{').replace("{", "{\"a\":") + "1" + QByteArray(100'000, '}'),
                 "FormatException: the JSON is nested deeper than 256 levels"},
        JsonCase{"Truncated", R"({"a":)", "FormatException: [json.exception.parse_error.101]"},
        JsonCase{"TrailingText", R"({} {})", "FormatException: [json.exception.parse_error.101]"},
        JsonCase{"Empty", "", "FormatException: [json.exception.parse_error.101]"}),
    test::CaseName());

}  // namespace
