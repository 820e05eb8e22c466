#include "channel/Errors.h"
#include "channel/StandardMessageCodec.h"
#include "channel/StandardMethodCodec.h"
#include "support/AllocationMeter.h"
#include "support/Await.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

struct RoundTrip {
    const char *name;
    Value value;
};

ValueList nested(int depth) {
    ValueList list{Value(u"leaf"_s)};
    for (int i = 0; i < depth; ++i) list = ValueList{Value(std::move(list))};
    return list;
}

class StandardMessageCodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(StandardMessageCodecRoundTrip, DecodesWhatItEncoded) {
    const Value &value = GetParam().value;
    EXPECT_EQ(StandardMessageCodec::decode(StandardMessageCodec::encode(value)), value);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, StandardMessageCodecRoundTrip,
    ::testing::Values(
        RoundTrip{"null", Value()},
        RoundTrip{"true", Value(true)},
        RoundTrip{"false", Value(false)},
        RoundTrip{"int32Bounds", Value(ValueList{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()})},
        RoundTrip{"int64Bounds", Value(ValueList{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                                 qint64(std::numeric_limits<qint32>::max()) + 1})},
        RoundTrip{"realAfterOddOffset", Value(ValueList{true, 0.1, u"x"_s, -1.5e300, 0.0})},
        RoundTrip{"emptyText", Value(QString())},
        RoundTrip{"unicodeText", Value(u"Left ⌘ — 你好 🎙"_s)},
        RoundTrip{"textNeedingTwoByteSize", Value(QString(300, u'a'))},
        RoundTrip{"textNeedingFourByteSize", Value(QString(70'000, u'b'))},
        RoundTrip{"emptyListAndMap", Value(ValueList{Value(ValueList{}), Value(ValueMap{})})},
        RoundTrip{"nativeEventMap",
                  Value(ValueMap{{u"phase"_s, u"complete"_s}, {u"durationMs"_s, 1234},
                                 {u"tokensPerSecond"_s, 12.5}, {u"modelUsed"_s, true}, {u"audioPath"_s, Value()},
                                 {u"shortcut"_s, ValueMap{{u"keyCode"_s, 55}, {u"keyLabel"_s, u"Left ⌘"_s}}}})},
        RoundTrip{"deepButAllowed", Value(nested(200))}),
    test::CaseName());

struct Malformed {
    const char *name;
    QByteArray bytes;
};

class StandardMessageCodecMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(StandardMessageCodecMalformed, FailsWithFormatException) {
    {
        const auto error = test::thrown<FormatException>([&] { StandardMessageCodec::decode(GetParam().bytes); });
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->displayText().startsWith(u"FormatException: Message corrupted"_s)) << error->what();
    }
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int v : values) result.append(static_cast<char>(v));
    return result;
}

QByteArray deeplyNestedList(int depth) {
    return QByteArray(depth, char(12)).append(bytes({12, 1})).append(char(0));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StandardMessageCodecMalformed,
    ::testing::Values(
        Malformed{"empty", QByteArray()},
        Malformed{"unknownType", bytes({99})},
        Malformed{"truncatedInt32", bytes({3, 1, 2})},
        Malformed{"truncatedInt64", bytes({4, 1, 2, 3, 4})},
        Malformed{"truncatedReal", bytes({6, 0, 0, 0, 0, 0, 0, 0, 1})},
        Malformed{"textLongerThanMessage", bytes({7, 10, 'a', 'b'})},
        Malformed{"truncatedSize", bytes({7, 255, 1})},
        Malformed{"invalidUtf8", bytes({7, 2, 0xC3, 0x28})},
        // A 4 GiB element count must not be believed (or allocated).
        Malformed{"hugeListCount", bytes({12, 255, 0xff, 0xff, 0xff, 0xff, 0})},
        Malformed{"hugeMapCount", bytes({13, 255, 0xff, 0xff, 0xff, 0x7f})},
        Malformed{"nonTextMapKey", bytes({13, 1, 3, 1, 0, 0, 0, 0})},
        Malformed{"trailingBytes", bytes({0, 0})},
        Malformed{"nestedTooDeeply", deeplyNestedList(100'000)}),
    test::CaseName());

// Lists nested as deep as allowed, each claiming as many elements as there are
// bytes after it, around a run of nulls: every claim is believable on its own.
QByteArray listsClaimingTheRestOfTheMessage(qsizetype size) {
    QByteArray message;
    for (int level = 0; level < 255; ++level) {
        const qsizetype rest = size - message.size() - 6;
        message.append(bytes({12, 255}));
        const auto claimed = static_cast<quint32>(rest);
        message.append(reinterpret_cast<const char *>(&claimed), sizeof claimed);
    }
    message.append(QByteArray(size - message.size(), char(0)));
    return message;
}

TEST(StandardMessageCodec, NestedClaimsReserveNoMoreThanTheMessageCanHold) {
    const QByteArray message = listsClaimingTheRestOfTheMessage(1 << 20);
    test::AllocationMeter::startMeasuring();
    EXPECT_THROW(StandardMessageCodec::decode(message), FormatException);
    // Decoding a message of n one-byte values honestly takes n Values; the lies
    // may cost a small multiple of that, never one reservation per level.
    EXPECT_LT(test::AllocationMeter::peakGrowth(), 4 * sizeof(Value) * std::size_t(message.size()));
}

TEST(StandardMessageCodec, UsesTheStandardWireFormat) {
    EXPECT_EQ(StandardMessageCodec::encode(Value(7)), bytes({3, 7, 0, 0, 0}));
    EXPECT_EQ(StandardMessageCodec::encode(Value(u"hi"_s)), bytes({7, 2, 'h', 'i'}));
    // A real is aligned to 8 bytes from the start of the message.
    EXPECT_EQ(StandardMessageCodec::encode(Value(ValueList{1.0})),
              bytes({12, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));
}

TEST(StandardMethodCodec, CarriesCallsAndEnvelopes) {
    const MethodCall call{u"playAudio"_s, Value(ValueMap{{u"path"_s, u"/tmp/a.wav"_s}})};
    const MethodCall decoded = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
    EXPECT_EQ(decoded.method, call.method);
    EXPECT_EQ(decoded.arguments, call.arguments);

    EXPECT_EQ(StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeSuccessEnvelope(Value(true))), Value(true));
    {
        const auto error = test::thrown<PlatformException>([&] { StandardMethodCodec::decodeEnvelope(
            StandardMethodCodec::encodeErrorEnvelope(u"missing_path"_s, u"No audio path was provided."_s)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), u"missing_path"_s);
        EXPECT_STREQ(error->what(), "PlatformException(missing_path, No audio path was provided., null, null)");
    }
    EXPECT_THROW(StandardMethodCodec::decodeMethodCall(StandardMessageCodec::encode(Value(1))), FormatException);
    EXPECT_THROW(StandardMethodCodec::decodeEnvelope(bytes({9})), FormatException);
}

}  // namespace
