#include "channel/Errors.h"
#include "history/HistoryStore.h"
#include "io/SqliteDatabase.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace quillory;
using namespace Qt::StringLiterals;
using test::await;

namespace {

// The first eleven columns: the table as version 1 created it.
const QString kVersion1Table = uR"(CREATE TABLE history (
    id TEXT PRIMARY KEY, created_at TEXT NOT NULL, kind TEXT NOT NULL, audio_path TEXT,
    raw_transcript TEXT NOT NULL, final_text TEXT NOT NULL, style_id TEXT NOT NULL,
    style_name TEXT NOT NULL, duration_ms INTEGER NOT NULL, model_used INTEGER NOT NULL,
    extra TEXT))"_s;

HistoryEntry entry(const QString &id, const QString &createdAt, std::optional<QString> audioPath = std::nullopt) {
    HistoryEntry e;
    e.id = id;
    e.createdAt = DateTime::parse(createdAt);
    e.audioPath = std::move(audioPath);
    e.rawTranscript = u"raw "_s + id;
    e.finalText = u"final "_s + id;
    e.styleId = u"clear"_s;
    e.styleName = u"Clear"_s;
    e.durationMs = 1000;
    return e;
}

class HistoryStoreTest : public ::testing::Test {
protected:
    QString databasePath() const { return HistoryStore::databasePathIn(directory.path()); }

    std::unique_ptr<SqliteDatabase> openRaw() const { return SqliteDatabase::open(databasePath()); }

    QStringList columns() const {
        QStringList names;
        for (const ValueMap &row : openRaw()->query(u"PRAGMA table_info(history)"_s)) {
            names << *valueAt(row, u"name"_s).toText();
        }
        return names;
    }

    qint64 userVersion() const {
        return *valueAt(openRaw()->query(u"PRAGMA user_version"_s).front(), u"user_version"_s).toInt();
    }

    QString touch(const QString &name) const {
        const QString path = directory.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir directory;
    HistoryStore store{databasePath()};
};

TEST_F(HistoryStoreTest, CreatesTheSchemaOnANewFile) {
    await(store.initialize());
    await(store.close());

    const auto objects = openRaw()->query(u"SELECT type, name, sql FROM sqlite_master ORDER BY name"_s);
    ASSERT_EQ(objects.size(), 4u);  // the table, its primary-key index and the two indexes
    EXPECT_EQ(valueAt(objects[0], u"sql"_s), Value(u"CREATE TABLE history (\n"
                                                    "              id TEXT PRIMARY KEY,\n"
                                                    "              created_at TEXT NOT NULL,\n"
                                                    "              kind TEXT NOT NULL,\n"
                                                    "              audio_path TEXT,\n"
                                                    "              raw_transcript TEXT NOT NULL,\n"
                                                    "              final_text TEXT NOT NULL,\n"
                                                    "              style_id TEXT NOT NULL,\n"
                                                    "              style_name TEXT NOT NULL,\n"
                                                    "              duration_ms INTEGER NOT NULL,\n"
                                                    "              model_used INTEGER NOT NULL,\n"
                                                    "              transcription_duration_ms INTEGER NOT NULL DEFAULT 0,\n"
                                                    "              cleanup_duration_ms INTEGER NOT NULL DEFAULT 0,\n"
                                                    "              total_tokens INTEGER,\n"
                                                    "              tokens_per_second REAL,\n"
                                                    "              cleanup_model_id TEXT,\n"
                                                    "              cleanup_model_name TEXT\n"
                                                    "            )"_s));
    EXPECT_EQ(valueAt(objects[1], u"sql"_s), Value(u"CREATE INDEX history_created_at ON history(created_at DESC)"_s));
    EXPECT_EQ(valueAt(objects[2], u"sql"_s), Value(u"CREATE INDEX history_kind ON history(kind)"_s));
    EXPECT_EQ(userVersion(), 4);
}

TEST_F(HistoryStoreTest, MigratesAVersion1TableAddingTheSixColumnsInOrder) {
    {
        auto database = openRaw();
        database->execute(kVersion1Table);
        database->execute(u"INSERT INTO history VALUES ('old', '2024-01-01T00:00:00.000Z', 'note', NULL, 'r', 'f', "
                          "'none', 'No cleanup', 500, 0, 'kept')"_s);
        database->execute(u"PRAGMA user_version = 1"_s);
    }
    await(store.initialize());
    EXPECT_EQ(columns().mid(10), QStringList({u"extra"_s, u"cleanup_model_id"_s, u"cleanup_model_name"_s,
                                               u"transcription_duration_ms"_s, u"cleanup_duration_ms"_s,
                                               u"total_tokens"_s, u"tokens_per_second"_s}));
    EXPECT_EQ(userVersion(), 4);

    const QList<HistoryEntry> entries = await(store.loadEntries());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].kind, CaptureKind::note);
    EXPECT_EQ(entries[0].transcriptionDurationMs, 0);
    EXPECT_EQ(entries[0].cleanupDurationMs, 0);
    EXPECT_FALSE(entries[0].totalTokens || entries[0].tokensPerSecond || entries[0].cleanupModelId
                 || entries[0].cleanupModelName);
}

TEST_F(HistoryStoreTest, MigrationAddsOnlyTheMissingColumns) {
    {
        auto database = openRaw();
        database->execute(kVersion1Table);
        for (const QString &column : {u"cleanup_model_id TEXT"_s, u"cleanup_model_name TEXT"_s,
                                      u"transcription_duration_ms INTEGER NOT NULL DEFAULT 0"_s,
                                      u"cleanup_duration_ms INTEGER NOT NULL DEFAULT 0"_s, u"total_tokens INTEGER"_s}) {
            database->execute(u"ALTER TABLE history ADD COLUMN "_s + column);
        }
        database->execute(u"PRAGMA user_version = 3"_s);
    }
    await(store.initialize());
    EXPECT_EQ(columns().size(), 17);
    EXPECT_EQ(columns().last(), u"tokens_per_second"_s);
    EXPECT_EQ(userVersion(), 4);
}

TEST_F(HistoryStoreTest, LeavesANewerDatabaseAsItIs) {
    {
        auto database = openRaw();
        database->execute(kVersion1Table);
        database->execute(u"PRAGMA user_version = 5"_s);
    }
    await(store.initialize());
    EXPECT_EQ(userVersion(), 5);
    EXPECT_EQ(columns().size(), 11);
}

TEST_F(HistoryStoreTest, InsertsOrReplacesAndLoadsNewestFirst) {
    await(store.initialize());
    await(store.insert(entry(u"b"_s, u"2025-03-04T09:00:00Z"_s)));
    await(store.insert(entry(u"c"_s, u"2025-03-05T09:00:00Z"_s)));
    await(store.insert(entry(u"a"_s, u"2025-03-03T09:00:00Z"_s)));
    HistoryEntry replacement = entry(u"b"_s, u"2025-03-04T09:00:00Z"_s);
    replacement.finalText = u"second version"_s;
    replacement.totalTokens = 17;
    replacement.tokensPerSecond = 33.5;
    await(store.insert(replacement));

    const QList<HistoryEntry> entries = await(store.loadEntries());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].id, u"c"_s);
    EXPECT_EQ(entries[1], replacement);
    EXPECT_EQ(entries[2].id, u"a"_s);
}

TEST_F(HistoryStoreTest, DeletesRowsWithTheirAudio) {
    await(store.initialize());
    const QString kept = touch(u"voice-kept.wav"_s);
    const QString first = touch(u"voice-1.wav"_s);
    await(store.insert(entry(u"1"_s, u"2025-03-04T09:00:00Z"_s, first)));
    await(store.insert(entry(u"2"_s, u"2025-03-04T10:00:00Z"_s, directory.filePath(u"voice-gone.wav"_s))));
    await(store.insert(entry(u"3"_s, u"2025-03-04T11:00:00Z"_s, touch(u"voice-3.wav"_s))));
    await(store.insert(entry(u"4"_s, u"2025-03-04T12:00:00Z"_s)));

    await(store.remove(entry(u"1"_s, u"2025-03-04T09:00:00Z"_s, first)));
    EXPECT_FALSE(QFile::exists(first));
    // Its audio was already gone: the row still goes, without an error.
    await(store.remove(entry(u"2"_s, u"2025-03-04T10:00:00Z"_s, directory.filePath(u"voice-gone.wav"_s))));
    EXPECT_EQ(await(store.loadEntries()).size(), 2);

    await(store.clear());
    EXPECT_TRUE(await(store.loadEntries()).isEmpty());
    EXPECT_FALSE(QFile::exists(directory.filePath(u"voice-3.wav"_s)));
    EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(HistoryStoreTest, RefusesWorkBeforeInitializeAndClosesIdempotently) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        try {
            switch (attempt) {
            case 0: await(store.insert(entry(u"x"_s, u"2025-01-01"_s))); break;
            case 1: await(store.loadEntries()); break;
            case 2: await(store.remove(entry(u"x"_s, u"2025-01-01"_s))); break;
            case 3: await(store.clear()); break;
            }
            ADD_FAILURE() << "operation " << attempt << " ran before initialize";
        } catch (const StateError &error) {
            EXPECT_STREQ(error.what(), "Bad state: HistoryStore.initialize must be called first.");
        }
    }
    await(store.close());
    await(store.initialize());
    await(store.close());
    await(store.close());
    EXPECT_THROW(await(store.loadEntries()), StateError);
}

TEST_F(HistoryStoreTest, ARowThatDoesNotConvertFailsTheLoadButNotAClear) {
    await(store.initialize());
    const QString audio = touch(u"voice-broken.wav"_s);
    await(store.insert(entry(u"broken"_s, u"2025-03-04T09:00:00Z"_s, audio)));
    openRaw()->execute(u"UPDATE history SET created_at = 'someday'"_s);
    EXPECT_THROW(await(store.loadEntries()), FormatException);

    await(store.clear());
    EXPECT_TRUE(await(store.loadEntries()).isEmpty());
    EXPECT_FALSE(QFile::exists(audio));
}

TEST_F(HistoryStoreTest, AWriterKilledMidInsertLeavesAUsableDatabase) {
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(HISTORY_WRITER_PATH), {databasePath()});
        ASSERT_TRUE(writer.waitForStarted());
        int stored = 0;
        while (stored < 20 * (round + 1)) {
            ASSERT_TRUE(writer.waitForReadyRead(10'000)) << writer.readAllStandardError().toStdString();
            stored += int(writer.readAll().count('\n'));
        }
        ::kill(pid_t(writer.processId()), SIGKILL);  // mid-write, with no chance to clean up
        writer.waitForFinished();

        const auto check = openRaw()->query(u"PRAGMA integrity_check"_s);
        EXPECT_EQ(valueAt(check.front(), u"integrity_check"_s), Value(u"ok"_s));
        HistoryStore reopened(databasePath());
        await(reopened.initialize());
        EXPECT_GE(await(reopened.loadEntries()).size(), stored);  // every acknowledged row survived
        await(reopened.close());
    }
}

}  // namespace
