#include "channel/Errors.h"
#include "io/AtomicFile.h"
#include "preferences/PreferencesStore.h"
#include "styles/CleanupPrompts.h"
#include "support/Await.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quillory;
using namespace Qt::StringLiterals;
using test::await;

namespace {

class PreferencesStoreTest : public ::testing::Test {
protected:
    QString path() const { return directory.filePath(u"Quillory/preferences.json"_s); }

    void writeFile(const QByteArray &contents) {
        QDir().mkpath(directory.filePath(u"Quillory"_s));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QByteArray readFile() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    nlohmann::ordered_json stored() const { return nlohmann::ordered_json::parse(readFile().toStdString()); }

    QString storedStyles() const { return QString::fromStdString(stored()["app.custom_styles"].get<std::string>()); }

    QTemporaryDir directory;
    PreferencesStore store{path()};
};

TEST_F(PreferencesStoreTest, AFreshInstallationLoadsTheDefaults) {
    store.setDefaultTranscriptionModelId(u"whisper-large-v3-turbo-q5"_s);
    const AppSettings settings = await(store.loadSettings());
    EXPECT_TRUE(settings.requireOnDeviceSpeech);
    EXPECT_TRUE(settings.automaticallyPaste);
    EXPECT_TRUE(settings.keepAudio);
    EXPECT_EQ(settings.selectedStyleId, u"clear"_s);
    EXPECT_EQ(settings.cleanupModelId, QString()) << "no cleanup model until one is installed";
    EXPECT_EQ(settings.transcriptionModelId, u"whisper-large-v3-turbo-q5"_s);
    EXPECT_EQ(settings.transcriptionLanguage, u"en"_s);
    EXPECT_EQ(settings.dictationShortcut.displayName(), u"Left Ctrl"_s);
    EXPECT_EQ(settings.dictationShortcut.keyLabel, u"Left ⌘"_s);
    EXPECT_EQ(settings.noteShortcut.displayName(), u"Ctrl+Shift+X"_s);
    EXPECT_FALSE(await(store.onboardingComplete()));
    EXPECT_EQ(await(store.loadStyles()), builtInCleanupStyles());
    EXPECT_FALSE(QFile::exists(path())) << "reading never creates the file";
}

TEST_F(PreferencesStoreTest, SavesEveryKeyAndKeepsOtherKeys) {
    writeFile(R"({"showTranscriptVersionChooser":false,"app.onboarding_complete":true})");
    const AppSettings settings = AppSettings().copyWith({
        .requireOnDeviceSpeech = false,
        .keepAudio = false,
        .selectedStyleId = u"concise"_s,
        .cleanupModelId = u"qwen35-2b-general"_s,
        .transcriptionModelId = u"parakeet-tdt-0.6b-v3-coreml"_s,
        .transcriptionLanguage = u"auto"_s,
        .dictationShortcut = ShortcutBinding{49, 8, u"Space"_s},
    });
    await(store.saveSettings(settings));

    const AppSettings loaded = await(store.loadSettings());
    EXPECT_FALSE(loaded.requireOnDeviceSpeech);
    EXPECT_FALSE(loaded.keepAudio);
    EXPECT_EQ(loaded.selectedStyleId, u"concise"_s);
    EXPECT_EQ(loaded.transcriptionModelId, u"parakeet-tdt-0.6b-v3-coreml"_s);
    EXPECT_EQ(loaded.transcriptionLanguage, u"auto"_s);
    EXPECT_EQ(loaded.dictationShortcut.displayName(), u"Super+Space"_s);
    EXPECT_TRUE(await(store.onboardingComplete()));

    const auto file = stored();
    EXPECT_EQ(file["showTranscriptVersionChooser"], false);
    EXPECT_EQ(file["app.dictation_shortcut_key_code"], 49);
    EXPECT_EQ(file["app.note_shortcut_label"], "X");
    EXPECT_EQ(file.size(), 15u);  // the host's key, the flag and the thirteen settings
    EXPECT_TRUE(atomicWriteLeftovers(path()).isEmpty());
}

TEST_F(PreferencesStoreTest, NormalisesStoredValuesItCannotUse) {
    writeFile(R"({"app.transcription_language":"de",
                  "app.dictation_shortcut_key_code":2,"app.dictation_shortcut_modifiers":1,"app.dictation_shortcut_label":"",
                  "app.note_shortcut_key_code":2,"app.note_shortcut_modifiers":1,"app.note_shortcut_label":"D"})");
    const AppSettings settings = await(store.loadSettings());
    EXPECT_EQ(settings.transcriptionLanguage, u"en"_s);
    EXPECT_EQ(settings.dictationShortcut.displayName(), u"Left Ctrl"_s);
    EXPECT_EQ(settings.dictationShortcut.keyCode, 55);
    EXPECT_EQ(settings.noteShortcut.displayName(), u"Ctrl+D"_s);
}

struct StoredShortcut {
    const char *name;
    const char *keyCode;
    const char *modifiers;
    const char *label;
    QString displayName;  // of the note shortcut that loads
};

class StoredShortcuts : public PreferencesStoreTest, public ::testing::WithParamInterface<StoredShortcut> {};

TEST_P(StoredShortcuts, LoadOnlyWhenEveryValueFits) {
    const StoredShortcut &row = GetParam();
    writeFile(QByteArray(R"({"app.note_shortcut_key_code":)") + row.keyCode + R"(,"app.note_shortcut_modifiers":)"
              + row.modifiers + R"(,"app.note_shortcut_label":)" + row.label + "}");
    EXPECT_EQ(await(store.loadSettings()).noteShortcut.displayName(), row.displayName);
}

// 4294967351 is 2^32 + 55: cut to an int it would pass for Left Command.
INSTANTIATE_TEST_SUITE_P(
    Rows, StoredShortcuts,
    ::testing::Values(StoredShortcut{"Valid", "2", "1", R"("D")", u"Ctrl+D"_s},
                      StoredShortcut{"EmptyLabel", "2", "1", R"("")", u"Ctrl+Shift+X"_s},
                      StoredShortcut{"KeyCodeAboveIntRange", "4294967351", "0", R"("Q")", u"Ctrl+Shift+X"_s},
                      StoredShortcut{"KeyCodeBelowIntRange", "-4294967241", "0", R"("Q")", u"Ctrl+Shift+X"_s},
                      StoredShortcut{"ModifiersAboveIntRange", "2", "4294967297", R"("D")", u"Ctrl+Shift+X"_s},
                      StoredShortcut{"LargestInt", "2147483647", "0", R"("Q")", u"Q"_s}),
    test::CaseName());

TEST_F(PreferencesStoreTest, AValueOfTheWrongTypeFailsTheRead) {
    writeFile(R"({"app.keep_audio":"yes","app.onboarding_complete":1})");
    {
        const auto error = test::thrown<FormatException>([&] { await(store.loadSettings()); });
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->displayText().contains(u"\"app.keep_audio\""_s)) << error->what();
    }
    EXPECT_THROW(await(store.onboardingComplete()), FormatException);
}

TEST_F(PreferencesStoreTest, ADamagedFileFailsAndIsNeverOverwritten) {
    const QByteArray damaged = R"({"app.keep_audio": false, "app.selected_)";
    writeFile(damaged);
    EXPECT_THROW(await(store.loadSettings()), FormatException);
    EXPECT_THROW(await(store.saveSettings(AppSettings())), FormatException);
    EXPECT_THROW(await(store.setOnboardingComplete()), FormatException);
    EXPECT_EQ(readFile(), damaged);
}

// Deep nesting would overflow the stack of whatever walks the value recursively
// (a copy, a dump); the file counts as damaged instead.
TEST_F(PreferencesStoreTest, AFileNestedTooDeeplyIsDamagedNotACrash) {
    const QByteArray deep = R"({"app.keep_audio":false,"host":)" + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "}";
    writeFile(deep);
    {
        const auto error = test::thrown<FormatException>([&] { await(store.loadSettings()); });
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->displayText().contains(u"nested deeper than 256 levels"_s)) << error->what();
    }
    EXPECT_THROW(await(store.loadStyles()), FormatException);
    EXPECT_THROW(await(store.setOnboardingComplete()), FormatException);
    EXPECT_EQ(readFile(), deep);
}

// A file that another program filled with keys still reads and keeps them all,
// in their order.
TEST_F(PreferencesStoreTest, AFileWithManyKeysKeepsThemAll) {
    QByteArray many = "{";
    for (int i = 0; i < 100'000; ++i) many += "\"host_key_" + QByteArray::number(99'999 - i) + "\":" + QByteArray::number(i) + ",";
    many += R"("app.keep_audio":false})";
    writeFile(many);
    EXPECT_FALSE(await(store.loadSettings()).keepAudio);
    await(store.setOnboardingComplete());
    many.chop(1);
    EXPECT_TRUE(readFile() == many + R"(,"app.onboarding_complete":true})") << "keys lost or reordered";
}

TEST_F(PreferencesStoreTest, StoresOnlyCustomAndChangedBuiltInStyles) {
    await(store.saveStyles(builtInCleanupStyles()));
    EXPECT_EQ(storedStyles(), u"[]"_s);
    EXPECT_EQ(await(store.loadStyles()), builtInCleanupStyles());

    QList<CleanupStyle> styles = builtInCleanupStyles();
    styles[1] = styles[1].copyWith({.name = u"Clearer"_s});
    styles[2] = styles[2].copyWith({.isBuiltIn = false});  // only the flag differs: not stored
    styles.append(CleanupStyle{u"pirate"_s, u"Pirate"_s, u"Arr"_s, u"Talk like a pirate."_s, 0xFF000000, false});
    styles.append(CleanupStyle{u"stray"_s, u"Stray"_s, u"-"_s, u"-"_s, 0xFF000000, true});  // claims built-in: dropped
    await(store.saveStyles(styles));

    const auto saved = nlohmann::ordered_json::parse(storedStyles().toStdString());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["id"], "clear");
    EXPECT_EQ(saved[1]["id"], "pirate");

    const QList<CleanupStyle> loaded = await(store.loadStyles());
    ASSERT_EQ(loaded.size(), 6);
    EXPECT_EQ(loaded[1].name, u"Clearer"_s);
    EXPECT_TRUE(loaded[1].isBuiltIn);
    EXPECT_EQ(loaded[2], builtInCleanupStyles()[2]);
    EXPECT_EQ(loaded[5].id, u"pirate"_s);
}

TEST(PreferencesStoreMerge, ReadsStoredStyleLists) {
    const QList<CleanupStyle> &builtIns = builtInCleanupStyles();
    // Overrides are forced built-in, the later duplicate wins, and a stray
    // "built-in" id outside the set is dropped.
    const QList<CleanupStyle> merged = PreferencesStore::mergeStoredStyles(uR"([
        {"id":"concise","name":"First","description":"d","prompt":"p","colorValue":1,"isBuiltIn":false},
        {"id":"mine","name":"Mine","description":"d","prompt":"p","colorValue":2},
        {"id":"concise","name":"Second","description":"d","prompt":"p","colorValue":3,"isBuiltIn":null},
        {"id":"ghost","name":"Ghost","description":"d","prompt":"p","colorValue":4,"isBuiltIn":true}])"_s);
    ASSERT_EQ(merged.size(), 6);
    EXPECT_EQ(merged[2].name, u"Second"_s);
    EXPECT_TRUE(merged[2].isBuiltIn);
    EXPECT_EQ(merged[5].id, u"mine"_s);

    for (const QString &damaged : {u"not json"_s, u"{}"_s, u"[1]"_s, uR"([{"id":"x"}])"_s}) {
        EXPECT_EQ(PreferencesStore::mergeStoredStyles(damaged), builtIns) << damaged.toStdString();
        EXPECT_TRUE(PreferencesStore::isDamagedStyleList(damaged)) << damaged.toStdString();
    }
    EXPECT_FALSE(PreferencesStore::isDamagedStyleList(u"[]"_s));
}

TEST_F(PreferencesStoreTest, ADamagedStyleListLoadsTheBuiltInsAndStaysStored) {
    writeFile(R"({"app.custom_styles":"[{\"id\": oops"})");
    EXPECT_EQ(await(store.loadStyles()), builtInCleanupStyles());
    EXPECT_EQ(storedStyles(), uR"([{"id": oops)"_s);
}

TEST_F(PreferencesStoreTest, ADamagedStyleKeepsTheOthersAndTheListIsBackedUpBeforeItIsReplaced) {
    const QString list = uR"([{"id":"mine","name":"Mine","description":"d","prompt":"p","colorValue":2},)"
                         uR"({"id":"broken","name":"Broken","description":"d","prompt":"p","colorValue":"red"},)"
                         uR"({"id":"ours","name":"Ours","description":"d","prompt":"p","colorValue":3}])"_s;
    writeFile(QByteArray::fromStdString(nlohmann::ordered_json{{"app.custom_styles", list.toStdString()}}.dump()));
    const QList<CleanupStyle> loaded = await(store.loadStyles());
    ASSERT_EQ(loaded.size(), builtInCleanupStyles().size() + 2);
    EXPECT_EQ(loaded[5].id, u"mine"_s);
    EXPECT_EQ(loaded[6].id, u"ours"_s);

    await(store.saveStyles(loaded));
    const QStringList backups = QDir(directory.filePath(u"Quillory"_s)).entryList({u"custom-styles-backup-*.json"_s});
    ASSERT_EQ(backups.size(), 1);
    QFile backup(directory.filePath(u"Quillory/"_s + backups.first()));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(backup.readAll()), list) << "the damaged style can still be recovered";
    EXPECT_EQ(await(store.loadStyles()), loaded);

    // A healthy list is replaced without a backup.
    await(store.saveStyles(builtInCleanupStyles()));
    EXPECT_EQ(QDir(directory.filePath(u"Quillory"_s)).entryList({u"custom-styles-backup-*.json"_s}).size(), 1);
}

TEST_F(PreferencesStoreTest, OnboardingFlagIsWrittenTrue) {
    await(store.setOnboardingComplete());
    EXPECT_TRUE(await(store.onboardingComplete()));
    EXPECT_EQ(stored()["app.onboarding_complete"], true);
}

TEST_F(PreferencesStoreTest, WritersInOtherInstancesDoNotLoseEachOthersKeys) {
    PreferencesFile host(path());
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 20; ++i) {
        writes.push_back(store.setOnboardingComplete());
        writes.push_back(host.write(ValueMap{{u"host_key_%1"_s.arg(i), i}}));
    }
    for (auto &write : writes) await(std::move(write));
    const auto file = stored();
    EXPECT_EQ(file.size(), 21u);
    EXPECT_EQ(file["host_key_19"], 19);
}

}  // namespace
