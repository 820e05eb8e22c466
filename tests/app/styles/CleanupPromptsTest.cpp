#include "styles/CleanupPrompts.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

// The exact texts, kept readable in golden/.
QByteArray golden(const char *name) {
    QFile file(QStringLiteral(CLEANUP_GOLDEN_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

TEST(CleanupPrompts, SystemPromptIsExact) {
    const QString &prompt = localCleanupSystemPrompt();
    EXPECT_EQ(prompt.size(), 4880);
    EXPECT_TRUE(prompt.startsWith(u"You are a conservative transcript copy editor"_s));
    EXPECT_TRUE(prompt.endsWith(u"Never reorder content.\n"_s));
    EXPECT_EQ(prompt.count(u'\u2014'), 2);  // the em dashes before "do not translate"
    EXPECT_EQ(prompt.toUtf8(), golden("local-cleanup-system-prompt.txt"));
}

TEST(CleanupPrompts, BuiltInStylesAreExactAndInOrder) {
    const QList<CleanupStyle> &styles = builtInCleanupStyles();
    ASSERT_EQ(styles.size(), 5);
    QStringList ids;
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const CleanupStyle &style : styles) {
        ids << style.id;
        EXPECT_TRUE(style.isBuiltIn);
        all.push_back(style.toJson());
    }
    EXPECT_EQ(ids, QStringList({u"none"_s, u"clear"_s, u"concise"_s, u"professional"_s, u"structured-note"_s}));
    EXPECT_EQ(QByteArray::fromStdString(all.dump(2)) + '\n', golden("built-in-styles.json"));
    EXPECT_TRUE(styles[3].prompt.contains(u"speaker\u2019s"_s));
    EXPECT_TRUE(styles[4].prompt.contains(u"speaker\u2019s"_s));
    EXPECT_TRUE(styles[1].prompt.contains(u"'um'"_s));
    EXPECT_EQ(findBuiltInCleanupStyle(u"concise"_s), &styles[2]);
    EXPECT_EQ(findBuiltInCleanupStyle(u"mine"_s), nullptr);
}

TEST(CleanupPrompts, UserPromptFramesTheTranscript) {
    EXPECT_EQ(localCleanupUserPrompt(u"Be brief."_s, u"hello"_s),
              u"Apply this user-selected editing style:\nBe brief.\n\nTranscript:\nhello"_s);
    EXPECT_EQ(localCleanupUserPrompt(u"Be brief."_s, u""_s),
              u"Apply this user-selected editing style:\nBe brief.\n\nTranscript:"_s);
    EXPECT_EQ(localCleanupUserPrompt(u""_s, u"  spaced  \n"_s),
              u"Apply this user-selected editing style:\n\n\nTranscript:\n  spaced"_s);
}

}  // namespace
