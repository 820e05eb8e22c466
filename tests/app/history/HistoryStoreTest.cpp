#include "channel/Errors.h"
#include "history/HistoryStore.h"
#include "io/SqliteDatabase.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // A file in the Recordings folder, where the recordings the history owns live.
    QString touch(const QString &name) const { return touchFile(directory.filePath(u"Recordings/"_s + name)); }

    static QString touchFile(const QString &path) {
        QDir().mkpath(QFileInfo(path).path());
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

    const QList<HistoryEntry> entries = await(store.loadEntries()).entries;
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

    const QList<HistoryEntry> entries = await(store.loadEntries()).entries;
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].id, u"c"_s);
    EXPECT_EQ(entries[1], replacement);
    EXPECT_EQ(entries[2].id, u"a"_s);
}

// A long history holds the same style and model names thousands of times: one copy each.
TEST_F(HistoryStoreTest, LoadedEntriesShareTheirRepeatedNames) {
    await(store.initialize());
    for (const QString &id : {u"a"_s, u"b"_s}) {
        HistoryEntry e = entry(id, u"2025-03-04T09:00:00Z"_s);
        e.modelUsed = true;
        e.cleanupModelId = u"qwen35-2b-general"_s;
        e.cleanupModelName = u"Qwen3.5 2B"_s;
        await(store.insert(e));
    }
    const QList<HistoryEntry> entries = await(store.loadEntries()).entries;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].styleId.constData(), entries[1].styleId.constData());
    EXPECT_EQ(entries[0].styleName.constData(), entries[1].styleName.constData());
    EXPECT_EQ(entries[0].cleanupModelId->constData(), entries[1].cleanupModelId->constData());
    EXPECT_EQ(entries[0].cleanupModelName->constData(), entries[1].cleanupModelName->constData());
    EXPECT_EQ(*entries[1].cleanupModelName, u"Qwen3.5 2B"_s);
    EXPECT_NE(entries[0].finalText.constData(), entries[1].finalText.constData());
}

TEST_F(HistoryStoreTest, DeletesRowsWithTheirAudio) {
    await(store.initialize());
    const QString kept = touch(u"voice-kept.wav"_s);
    const QString first = touch(u"voice-1.wav"_s);
    await(store.insert(entry(u"1"_s, u"2025-03-04T09:00:00Z"_s, first)));
    await(store.insert(entry(u"2"_s, u"2025-03-04T10:00:00Z"_s, directory.filePath(u"voice-gone.wav"_s))));
    await(store.insert(entry(u"3"_s, u"2025-03-04T11:00:00Z"_s, touch(u"voice-3.wav"_s))));
    await(store.insert(entry(u"4"_s, u"2025-03-04T12:00:00Z"_s)));

    EXPECT_TRUE(await(store.remove(u"1"_s))->isEmpty());
    EXPECT_FALSE(QFile::exists(first));
    // Its audio was already gone: the row still goes, without an error.
    EXPECT_TRUE(await(store.remove(u"2"_s))->isEmpty());
    EXPECT_EQ(await(store.loadEntries()).entries.size(), 2);
    EXPECT_FALSE(await(store.remove(u"2"_s)).has_value()) << "no such row any more";

    EXPECT_TRUE(await(store.clear()).isEmpty());
    EXPECT_TRUE(await(store.loadEntries()).entries.isEmpty());
    EXPECT_FALSE(QFile::exists(directory.filePath(u"voice-3.wav"_s)));
    EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(HistoryStoreTest, RefusesWorkBeforeInitializeAndClosesIdempotently) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        try {
            switch (attempt) {
            case 0: await(store.insert(entry(u"x"_s, u"2025-01-01"_s))); break;
            case 1: await(store.loadEntries()); break;
            case 2: await(store.remove(u"x"_s)); break;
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

TEST_F(HistoryStoreTest, DamagedRowsAreSkippedAndCanBeDeleted) {
    await(store.initialize());
    const QString audio = touch(u"voice-broken.wav"_s);
    await(store.insert(entry(u"broken"_s, u"2025-03-04T09:00:00Z"_s, audio)));
    await(store.insert(entry(u"binary"_s, u"2025-03-04T10:00:00Z"_s)));
    await(store.insert(entry(u"good"_s, u"2025-03-04T11:00:00Z"_s)));
    openRaw()->execute(u"UPDATE history SET created_at = '2025-03-05 lunchtime' WHERE id = 'broken'"_s);
    openRaw()->execute(u"UPDATE history SET raw_transcript = x'00ff' WHERE id = 'binary'"_s);

    const LoadedHistory history = await(store.loadEntries());
    ASSERT_EQ(history.entries.size(), 1);
    EXPECT_EQ(history.entries[0].id, u"good"_s);
    EXPECT_EQ(history.damagedIds, QStringList({u"broken"_s, u"binary"_s}));  // newest first, as the rows

    EXPECT_TRUE(await(store.remove(u"broken"_s)).has_value());
    EXPECT_FALSE(QFile::exists(audio)) << "a damaged row's recording goes with it";
    EXPECT_EQ(await(store.loadEntries()).damagedIds, QStringList{u"binary"_s});
    EXPECT_TRUE(await(store.clear()).isEmpty());
    EXPECT_TRUE(await(store.loadEntries()).entries.isEmpty());
}

TEST_F(HistoryStoreTest, DeletesOnlyRecordingsItOwns) {
    QTemporaryDir elsewhere;
    const QString outside = touchFile(elsewhere.filePath(u"precious.txt"_s));
    const QString owned = touch(u"voice-1.wav"_s);
    const QString linked = directory.filePath(u"Recordings/voice-link.wav"_s);
    ASSERT_TRUE(QFile::link(outside, linked));
    QDir().mkpath(elsewhere.filePath(u"folder"_s));
    const QString linkedFolder = directory.filePath(u"Recordings/linked"_s);
    ASSERT_TRUE(QFile::link(elsewhere.filePath(u"folder"_s), linkedFolder));
    const QString behindLinkedFolder = touchFile(elsewhere.filePath(u"folder/voice-2.wav"_s));
    const QString folderInPlace = directory.filePath(u"Recordings/voice-3.wav"_s);
    QDir().mkpath(folderInPlace);
    const QString later = touch(u"voice-4.wav"_s);

    struct Row {
        const char *name;
        QString audioPath;
        bool deleted;
    };
    const std::vector<Row> rows{
        {"fileOutsideTheDataFolder", outside, false},
        {"relativePath", u"quillory.sqlite"_s, false},
        {"theDatabaseItself", databasePath(), false},
        {"dotDotOutOfRecordings", directory.filePath(u"Recordings/../quillory.sqlite"_s), false},
        {"linkToAFileOutside", linked, false},
        {"fileBehindALinkedFolder", linkedFolder + u"/voice-2.wav"_s, false},
        {"folderInPlaceOfARecording", folderInPlace, false},
        {"recording", owned, true},
        {"recordingAfterTheFailures", later, true},
    };
    await(store.initialize());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        await(store.insert(entry(QString::fromLatin1(rows[i].name), u"2025-03-04T09:00:0%1Z"_s.arg(i), rows[i].audioPath)));
    }
    const std::optional<RecordingsKept> kept = await(store.remove(u"fileOutsideTheDataFolder"_s));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->leftInPlace, QStringList{outside});
    EXPECT_TRUE(kept->description().contains(outside));

    const RecordingsKept cleared = await(store.clear());
    EXPECT_TRUE(await(store.loadEntries()).entries.isEmpty());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.audioPath == outside) continue;
        EXPECT_EQ(cleared.leftInPlace.contains(row.audioPath), !row.deleted);
    }
    EXPECT_FALSE(QFile::exists(owned));
    EXPECT_FALSE(QFile::exists(later));
    for (const QString &survivor : {outside, behindLinkedFolder, databasePath(), folderInPlace}) {
        EXPECT_TRUE(QFileInfo::exists(survivor)) << survivor.toStdString();
    }
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_TRUE(cleared.failures.isEmpty());
    await(store.initialize());  // the database survived
}

TEST_F(HistoryStoreTest, ReadsANewerDatabaseByColumnName) {
    {
        auto database = openRaw();
        database->execute(u"CREATE TABLE history (id TEXT PRIMARY KEY, created_at TEXT NOT NULL, kind TEXT NOT NULL, "
                          "audio_path TEXT, raw_transcript TEXT NOT NULL, final_text TEXT NOT NULL, "
                          "style_id TEXT NOT NULL, style_name TEXT NOT NULL, duration_ms INTEGER NOT NULL, "
                          "model_used INTEGER NOT NULL, transcription_duration_ms INTEGER NOT NULL DEFAULT 0, "
                          "cleanup_duration_ms INTEGER NOT NULL DEFAULT 0, total_tokens INTEGER, "
                          "tokens_per_second REAL, cleanup_model_id TEXT, cleanup_model_name TEXT, waveform BLOB)"_s);
        database->execute(u"INSERT INTO history (id, created_at, kind, raw_transcript, final_text, style_id, "
                          "style_name, duration_ms, model_used, waveform) VALUES ('1', '2025-03-04T09:15:27.000Z', "
                          "'note', 'raw', 'Final.', 'clear', 'Clear', 1200, 0, x'0102')"_s);
        database->execute(u"PRAGMA user_version = 99"_s);
    }
    await(store.initialize());
    const LoadedHistory history = await(store.loadEntries());
    ASSERT_EQ(history.entries.size(), 1);
    EXPECT_EQ(history.entries[0].finalText, u"Final."_s);
    EXPECT_TRUE(history.damagedIds.isEmpty());
    EXPECT_EQ(userVersion(), 99);
}

TEST_F(HistoryStoreTest, OpensAndReadsWhileAnotherProcessWrites) {
    await(store.initialize());
    await(store.insert(entry(u"1"_s, u"2025-03-04T09:00:00Z"_s)));
    await(store.close());
    // Another connection holds the write lock for as long as the reader takes.
    auto writer = openRaw();
    writer->execute(u"BEGIN IMMEDIATE"_s);
    HistoryStore reader(databasePath());
    await(reader.initialize());
    EXPECT_EQ(await(reader.loadEntries()).entries.size(), 1);
    writer->execute(u"ROLLBACK"_s);
    await(reader.close());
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
        EXPECT_GE(await(reopened.loadEntries()).entries.size(), stored);  // every acknowledged row survived
        await(reopened.close());
    }
}

}  // namespace
