#include "platform/x11/XkbInputSourceLanguages.h"
#include "recording/SpeechLocaleSelection.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

// Xvfb on Debian 12 ignores keymap changes (setxkbmap, xkbcomp uploads), so
// the server's own layout is read end to end, and other layouts through the registry.
TEST(XkbInputSourceLanguages, ReportsTheLanguageOfTheActiveLayout) {
    quillory::test::XvfbServer server;
    ASSERT_FALSE(server.displayName().isEmpty());
    XkbInputSourceLanguages source(server.displayName(), QLocale(u"de_DE"_s));
    EXPECT_EQ(source.currentInputSourceLanguages(), QStringList({u"en-US"_s}));
}

TEST(XkbInputSourceLanguages, DescribesLayoutsFromTheRegistry) {
    XkbInputSourceLanguages source(u":4711"_s);
    EXPECT_EQ(source.languagesOfLayout(u"us"_s, QString()), QStringList({u"en-US"_s}));
    EXPECT_EQ(source.languagesOfLayout(u"de"_s, QString()), QStringList({u"de-DE"_s}));
    EXPECT_EQ(source.languagesOfLayout(u"gb"_s, QString()), QStringList({u"en-GB"_s}));
    EXPECT_TRUE(source.languagesOfLayout(u"no-such-layout"_s, QString()).isEmpty());

    const QStringList chinese = source.languagesOfLayout(u"cn"_s, QString());
    EXPECT_EQ(chinese, QStringList({u"zh-CN"_s}));
    // Typing with a Chinese layout while the system speaks English: Chinese recognition.
    EXPECT_EQ(SpeechLocaleSelection::localeIdentifier(u"auto"_s, chinese, u"en_GB"_s, {}), u"zh-CN"_s);
}

TEST(XkbInputSourceLanguages, FallsBackToTheLocaleWithoutADisplay) {
    XkbInputSourceLanguages source(u":4711"_s, QLocale(u"de_DE"_s));
    EXPECT_EQ(source.currentInputSourceLanguages(), QStringList({u"de-DE"_s}));
}

}  // namespace
