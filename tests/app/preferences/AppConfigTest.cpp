#include "preferences/AppConfig.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

struct ConfigCase {
    const char *name;
    const char *json;
    const char16_t *defaultModelId;
    bool showWhisper;
    bool showEncoder;
};

class AppConfigFromFile : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(AppConfigFromFile, ReadsWhatIsValidAndDefaultsTheRest) {
    QTemporaryDir directory;
    const QString path = directory.filePath(u"app_settings.json"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().json);
    file.close();

    const AppConfig config = AppConfig::load(path);
    EXPECT_EQ(config.defaultModelId, QString::fromUtf16(GetParam().defaultModelId));
    EXPECT_EQ(config.showWhisperModelInSettings, GetParam().showWhisper);
    EXPECT_EQ(config.showWhisperCoreMlEncoderInSettings, GetParam().showEncoder);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AppConfigFromFile,
    ::testing::Values(
        ConfigCase{"complete",
                   R"({"transcription":{"defaultModelId":"whisper-large-v3-turbo-q5","showWhisperModelInSettings":true,"showWhisperCoreMlEncoderInSettings":true}})",
                   u"whisper-large-v3-turbo-q5", true, true},
        ConfigCase{"trimmedId", R"({"transcription":{"defaultModelId":"  parakeet  "}})", u"parakeet", false, false},
        ConfigCase{"blankId", R"({"transcription":{"defaultModelId":"   "}})", u"apple-speech", false, false},
        ConfigCase{"onlyTheBooleanTrueCounts",
                   R"({"transcription":{"showWhisperModelInSettings":"true","showWhisperCoreMlEncoderInSettings":1}})",
                   u"apple-speech", false, false},
        ConfigCase{"list", "[1, 2]", u"apple-speech", false, false},
        ConfigCase{"transcriptionIsText", R"({"transcription":"whisper"})", u"apple-speech", false, false},
        ConfigCase{"invalidJson", "{transcription:", u"apple-speech", false, false}),
    test::CaseName());

TEST(AppConfig, MissingAssetGivesTheDefaults) {
    EXPECT_EQ(AppConfig::load(u"/nonexistent/app_settings.json"_s), AppConfig());
}

TEST(AppConfig, ShipsItsAssetInTheLibrary) {
    QFile asset(QString::fromLatin1(AppConfig::kAssetPath));
    ASSERT_TRUE(asset.exists());
    // On Linux the Whisper engine works, so settings offer its model; the Core ML
    // encoder has no use here and stays hidden.
    AppConfig shipped;
    shipped.showWhisperModelInSettings = true;
    EXPECT_EQ(AppConfig::load(), shipped);
}

}  // namespace
