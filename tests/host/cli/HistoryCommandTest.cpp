#include "history/HistoryStore.h"
#include "host/cli/QuilloryCommand.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

class HistoryCommandTest : public ::testing::Test {
protected:
    QString database() const { return HistoryStore::databasePathIn(data.path()); }

    CommandOutcome run(const QStringList &arguments) const {
        return runQuillory(QStringList{u"history"_s} + arguments, quilloryEnvironment(data.path()));
    }

    void store(const QList<HistoryEntry> &entries) const {
        HistoryStore history(database());
        await(history.initialize());
        for (const HistoryEntry &entry : entries) await(history.insert(entry));
        await(history.close());
    }

    static HistoryEntry entry(const QString &id, const QString &createdAt, CaptureKind kind, const QString &text) {
        HistoryEntry e;
        e.id = id;
        e.createdAt = DateTime::parse(createdAt);
        e.kind = kind;
        e.rawTranscript = u"um "_s + text;
        e.finalText = text;
        e.styleId = u"concise"_s;
        e.styleName = u"Concise"_s;
        e.durationMs = 4200;
        return e;
    }

    QTemporaryDir data;
};

TEST_F(HistoryCommandTest, ListsNewestFirstWithTheWindowsSearchRule) {
    store({entry(u"a"_s, u"2026-12-01T09:00:00Z"_s, CaptureKind::dictation, u"Buy oat MILK"_s),
           entry(u"b"_s, u"2026-12-02T09:00:00Z"_s, CaptureKind::note, u"call the bank"_s),
           entry(u"c"_s, u"2026-12-03T09:00:00Z"_s, CaptureKind::note, u"milk again"_s)});

    const CommandOutcome all = run({u"list"_s});
    EXPECT_EQ(all.code, 0) << all.errors.toStdString();
    const QStringList lines = all.output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(u"c  "_s));
    EXPECT_TRUE(lines[2].startsWith(u"a  "_s));
    EXPECT_TRUE(lines[2].endsWith(u"Buy oat MILK"_s));

    const CommandOutcome search = run({u"list"_s, u"--search"_s, u"  milk "_s, u"--kind"_s, u"note"_s, u"--json"_s});
    const QJsonArray found = QJsonDocument::fromJson(search.output.toUtf8()).array();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].toObject()[u"id"_s].toString(), u"c"_s);
    EXPECT_EQ(found[0].toObject()[u"final_text"_s].toString(), u"milk again"_s);

    EXPECT_EQ(run({u"list"_s, u"--kind"_s, u"memo"_s}).code, 2);
}

TEST_F(HistoryCommandTest, ShowsAndDeletesOneEntryWithItsRecording) {
    const QString audio = data.filePath(u"Recordings/voice-b.wav"_s);
    writeBytes(audio, "RIFF");
    HistoryEntry withAudio = entry(u"b"_s, u"2026-12-02T09:00:00Z"_s, CaptureKind::note, u"call the bank"_s);
    withAudio.audioPath = audio;
    store({entry(u"a"_s, u"2026-12-01T09:00:00Z"_s, CaptureKind::dictation, u"first"_s), withAudio});

    const CommandOutcome shown = run({u"show"_s, u"b"_s});
    EXPECT_EQ(shown.code, 0);
    EXPECT_TRUE(shown.output.contains(u"Style:          Concise (concise)\n"_s)) << shown.output.toStdString();
    EXPECT_TRUE(shown.output.contains(u"Audio:          "_s + audio)) << shown.output.toStdString();
    EXPECT_TRUE(shown.output.contains(u"Text:\ncall the bank\n\nTranscript:\num call the bank\n"_s));

    // The record as `history list --json` prints it, alone.
    const CommandOutcome json = run({u"show"_s, u"b"_s, u"--json"_s});
    EXPECT_EQ(json.code, 0) << json.errors.toStdString();
    const QJsonObject record = QJsonDocument::fromJson(json.output.toUtf8()).object();
    EXPECT_EQ(record, QJsonDocument::fromJson(run({u"list"_s, u"--json"_s}).output.toUtf8()).array()[0].toObject());
    EXPECT_EQ(record[u"id"_s].toString(), u"b"_s);
    EXPECT_EQ(record[u"audio_path"_s].toString(), audio);

    const CommandOutcome deleted = run({u"delete"_s, u"b"_s});
    EXPECT_EQ(deleted.code, 0);
    EXPECT_EQ(deleted.output, u"Deleted b.\n"_s);
    EXPECT_FALSE(QFile::exists(audio));
    EXPECT_EQ(run({u"list"_s}).output.count(u'\n'), 1);

    const CommandOutcome missing = run({u"show"_s, u"b"_s});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.errors, u"Invalid argument(s): No history entry has the id b. `quillory history list` shows the ids.\n"_s);
}

// What a model or a recognizer said is stored as it came. Shown to a person
// its control characters are spelled out, so that the text cannot recolour,
// retitle, clear or rewrite the terminal; the JSON forms carry it exactly.
struct StoredTextCase {
    std::string name;
    QStringList arguments;
    bool json;
};

class StoredTextTest : public HistoryCommandTest, public ::testing::WithParamInterface<StoredTextCase> {};

TEST_P(StoredTextTest, ReachesTheTerminalOnlySpelledOut) {
    HistoryEntry stored = entry(u"h"_s, u"2026-12-01T09:00:00Z"_s, CaptureKind::dictation,
                                u"Done\x1b]0;pwned\x07\x1b[2J\rgone\u202eevil\u009b1m"_s);
    stored.rawTranscript = u"um\x1b[31m red\x08"_s;
    stored.styleName = u"Concise\x07"_s;
    stored.modelUsed = true;
    stored.cleanupModelName = u"Model\x1b[8m"_s;
    store({stored});

    const CommandOutcome outcome = run(GetParam().arguments);
    ASSERT_EQ(outcome.code, 0) << outcome.errors.toStdString();
    if (GetParam().json) {
        const QJsonDocument document = QJsonDocument::fromJson(outcome.output.toUtf8());
        const QJsonObject record = document.isArray() ? document.array()[0].toObject() : document.object();
        EXPECT_EQ(record[u"final_text"_s].toString(), stored.finalText);
        EXPECT_EQ(record[u"raw_transcript"_s].toString(), stored.rawTranscript);
        EXPECT_EQ(record[u"style_name"_s].toString(), stored.styleName);
        return;
    }
    for (const QChar character : outcome.output) {
        const char16_t code = character.unicode();
        const bool steers = (code < 0x20 && code != u'\n') || (code >= 0x7F && code <= 0x9F) || code == 0x202E;
        EXPECT_FALSE(steers) << "U+" << std::hex << int(code) << " reached the terminal";
    }
    EXPECT_TRUE(outcome.output.contains(u"Done\\x1B]0;pwned\\x07\\x1B[2J"_s)) << outcome.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StoredTextTest,
    ::testing::Values(StoredTextCase{"List", {u"list"_s}, false}, StoredTextCase{"Show", {u"show"_s, u"h"_s}, false},
                      StoredTextCase{"ListAsJson", {u"list"_s, u"--json"_s}, true},
                      StoredTextCase{"ShowAsJson", {u"show"_s, u"h"_s, u"--json"_s}, true}),
    test::CaseName());

TEST_F(HistoryCommandTest, WorksOnMissingEmptyAndOlderDatabases) {
    const CommandOutcome none = run({u"list"_s, u"--json"_s});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.output.trimmed(), u"[]"_s);
    EXPECT_FALSE(QFile::exists(database())) << "listing must not create a database";

    QDir().mkpath(data.path());
    writeBytes(database(), QByteArray());
    EXPECT_EQ(run({u"list"_s}).code, 0);
    QFile::remove(database());

    // A version 1 database: eleven columns, no version-4 fields.
    QProcess sqlite;
    sqlite.start(u"sqlite3"_s, {database(),
                                u"CREATE TABLE history (id TEXT PRIMARY KEY, created_at TEXT NOT NULL, kind TEXT NOT NULL, "
                                "audio_path TEXT, raw_transcript TEXT NOT NULL, final_text TEXT NOT NULL, style_id TEXT NOT "
                                "NULL, style_name TEXT NOT NULL, duration_ms INTEGER NOT NULL, model_used INTEGER NOT NULL, "
                                "extra TEXT); INSERT INTO history VALUES ('old', '2024-01-01T00:00:00.000Z', 'note', NULL, "
                                "'r', 'from version one', 'none', 'No cleanup', 500, 0, NULL); PRAGMA user_version = 1;"_s});
    ASSERT_TRUE(sqlite.waitForFinished());
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    const CommandOutcome old = run({u"list"_s});
    EXPECT_EQ(old.code, 0) << old.errors.toStdString();
    EXPECT_TRUE(old.output.startsWith(u"old  "_s));
    EXPECT_TRUE(old.output.contains(u"from version one"_s));
}

TEST_F(HistoryCommandTest, LeavesFilesOutsideTheRecordingsFolderAndSaysSo) {
    QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath(u"thesis.odt"_s);
    writeBytes(precious, "years of work");
    HistoryEntry pointingOutside = entry(u"x"_s, u"2026-12-02T09:00:00Z"_s, CaptureKind::note, u"hostile"_s);
    pointingOutside.audioPath = precious;
    HistoryEntry pointingAtTheDatabase = entry(u"y"_s, u"2026-12-03T09:00:00Z"_s, CaptureKind::note, u"hostile"_s);
    pointingAtTheDatabase.audioPath = database();
    store({pointingOutside, pointingAtTheDatabase, entry(u"z"_s, u"2026-12-04T09:00:00Z"_s, CaptureKind::note, u"kept"_s)});

    for (const QString &id : {u"x"_s, u"y"_s}) {
        const CommandOutcome deleted = run({u"delete"_s, id});
        EXPECT_EQ(deleted.code, 0) << deleted.errors.toStdString();
        EXPECT_EQ(deleted.output, u"Deleted "_s + id + u".\n"_s);
        EXPECT_TRUE(deleted.errors.contains(u"was left in place"_s)) << deleted.errors.toStdString();
    }
    EXPECT_EQ(readBytes(precious), "years of work");
    const CommandOutcome rest = run({u"list"_s});
    EXPECT_EQ(rest.code, 0) << rest.errors.toStdString();
    EXPECT_TRUE(rest.output.startsWith(u"z  "_s)) << "the history survived";
}

TEST_F(HistoryCommandTest, SkipsDamagedRowsAndDeletesThem) {
    store({entry(u"good"_s, u"2026-12-01T09:00:00Z"_s, CaptureKind::note, u"fine"_s),
           entry(u"bad"_s, u"2026-12-02T09:00:00Z"_s, CaptureKind::note, u"secret words"_s)});
    QProcess sqlite;
    sqlite.start(u"sqlite3"_s, {database(), u"UPDATE history SET created_at = '2025-03-05 lunchtime' WHERE id = 'bad'"_s});
    ASSERT_TRUE(sqlite.waitForFinished());

    const CommandOutcome listed = run({u"list"_s});
    EXPECT_EQ(listed.code, 0);
    EXPECT_TRUE(listed.output.startsWith(u"good  "_s));
    EXPECT_TRUE(listed.errors.contains(u"1 damaged history entries in "_s + database() + u" were skipped: bad."_s))
        << listed.errors.toStdString();
    EXPECT_FALSE(listed.errors.contains(u"secret"_s)) << "a row's text never goes to a message";

    EXPECT_EQ(run({u"delete"_s, u"bad"_s}).code, 0);
    const CommandOutcome clean = run({u"list"_s});
    EXPECT_TRUE(clean.errors.isEmpty()) << clean.errors.toStdString();
}

TEST_F(HistoryCommandTest, ReadsAHistoryInAReadOnlyFolder) {
    store({entry(u"a"_s, u"2026-12-01T09:00:00Z"_s, CaptureKind::note, u"readable"_s)});
    // The folder mounted read-only in a private mount namespace, as on a read-only medium.
    QProcess process;
    QProcessEnvironment environment = quilloryEnvironment(data.path());
    process.setProcessEnvironment(environment);
    const QString folder = data.path();
    process.start(u"unshare"_s, {u"--mount"_s, u"sh"_s, u"-c"_s,
                                 u"mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" && exec \"$1\" history list"_s,
                                 folder, QStringLiteral(QUILLORY_PATH)});
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput()).contains(u"readable"_s));
}

}  // namespace
