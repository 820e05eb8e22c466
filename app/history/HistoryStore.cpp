#include "HistoryStore.h"

#include "quillory/Background.h"
#include "quillory/PrivateFiles.h"
#include "channel/Errors.h"
#include "io/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QLoggingCategory>
#include <QSet>

#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcHistory, "quillory.history", QtInfoMsg)

namespace {

const QString kCreateTable = uR"(
            CREATE TABLE history (
              id TEXT PRIMARY KEY,
              created_at TEXT NOT NULL,
              kind TEXT NOT NULL,
              audio_path TEXT,
              raw_transcript TEXT NOT NULL,
              final_text TEXT NOT NULL,
              style_id TEXT NOT NULL,
              style_name TEXT NOT NULL,
              duration_ms INTEGER NOT NULL,
              model_used INTEGER NOT NULL,
              transcription_duration_ms INTEGER NOT NULL DEFAULT 0,
              cleanup_duration_ms INTEGER NOT NULL DEFAULT 0,
              total_tokens INTEGER,
              tokens_per_second REAL,
              cleanup_model_id TEXT,
              cleanup_model_name TEXT
            )
          )"_s;

struct ColumnAddition {
    int addedInVersion;
    QString name;
    QString definition;
};

// Columns that later versions added, in the order they are added.
const ColumnAddition kAddedColumns[] = {
    {2, u"cleanup_model_id"_s, u"TEXT"_s},
    {2, u"cleanup_model_name"_s, u"TEXT"_s},
    {3, u"transcription_duration_ms"_s, u"INTEGER NOT NULL DEFAULT 0"_s},
    {3, u"cleanup_duration_ms"_s, u"INTEGER NOT NULL DEFAULT 0"_s},
    {4, u"total_tokens"_s, u"INTEGER"_s},
    {4, u"tokens_per_second"_s, u"REAL"_s},
};

void createSchema(SqliteDatabase &database) {
    database.execute(kCreateTable);
    database.execute(u"CREATE INDEX history_created_at ON history(created_at DESC)"_s);
    database.execute(u"CREATE INDEX history_kind ON history(kind)"_s);
}

// Adds only the columns that are missing, so that a table which already has
// some of them migrates too.
void migrate(SqliteDatabase &database, int fromVersion) {
    std::set<QString> columns;
    for (const ValueMap &row : database.query(u"PRAGMA table_info(history)"_s)) {
        columns.insert(valueAt(row, u"name"_s).toText().value_or(QString()));
    }
    for (const ColumnAddition &column : kAddedColumns) {
        if (fromVersion >= column.addedInVersion || columns.contains(column.name)) continue;
        database.execute(u"ALTER TABLE history ADD COLUMN "_s + column.name + u' ' + column.definition);
        columns.insert(column.name);
    }
}

QStringList rowColumns() {
    QStringList names;
    for (const auto &[name, value] : HistoryEntry().toMap()) names << name;
    return names;
}

int userVersion(SqliteDatabase &database) {
    return int(valueAt(database.query(u"PRAGMA user_version"_s).front(), u"user_version"_s).toInt().value_or(0));
}

bool isInside(const QString &path, const QString &root) { return path == root || path.startsWith(root + u'/'); }

// Deletes a recording the history owns: a regular file, not a link, inside the
// Recordings folder (physically too: no folder on the way may lead elsewhere).
// Anything else is left where it is and noted. A file already gone is fine.
void deleteRecording(const QString &path, const QString &recordingsDirectory, RecordingsKept &kept) {
    const QFileInfo file(path);
    if (file.isRelative()) {  // it would name a file wherever Quillory happens to run
        kept.leftInPlace << path;
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0) {
        if (errno != ENOENT) kept.failures << FileSystemException(u"Cannot delete file"_s, path, errno).displayText();
        return;
    }
    const QString root = QDir::cleanPath(recordingsDirectory);
    const QString physicalRoot = QFileInfo(root).canonicalFilePath();
    const QString physicalFolder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const bool owned = S_ISREG(status.st_mode) && isInside(QDir::cleanPath(path), root) && !physicalRoot.isEmpty()
                       && isInside(physicalFolder, physicalRoot);
    if (!owned) {
        kept.leftInPlace << path;
        return;
    }
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        kept.failures << FileSystemException(u"Cannot delete file"_s, path, errno).displayText();
    }
}

}  // namespace

QString RecordingsKept::description() const {
    QStringList sentences;
    for (const QString &path : leftInPlace) {
        sentences << u"The recording "_s + path + u" was left in place: only files in the Recordings folder are deleted with the history."_s;
    }
    sentences << failures;
    return sentences.join(u'\n');
}

HistoryStore::HistoryStore(QString databasePath) : m_databasePath(std::move(databasePath)) {
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

HistoryStore::~HistoryStore() {
    m_worker.waitForDone();
}

QString HistoryStore::databasePathIn(const QString &supportDirectory) {
    return supportDirectory + u"/quillory.sqlite"_s;
}

QString HistoryStore::recordingsDirectory() const {
    return QFileInfo(m_databasePath).absolutePath() + u"/Recordings"_s;
}

std::shared_ptr<SqliteDatabase> HistoryStore::openDatabase() const {
    if (!m_database) throw StateError(u"HistoryStore.initialize must be called first."_s);
    return m_database;
}

QCoro::Task<> HistoryStore::initialize() {
    auto open = [path = m_databasePath]() -> std::shared_ptr<SqliteDatabase> {
        const QFileInfo file(path);
        if (!file.exists()) PrivateFiles::makeFolder(file.absolutePath());
        // Nothing can be written into a read-only folder (not even SQLite's
        // journal), but the history can still be read.
        if (file.exists() && !QFileInfo(file.absolutePath()).isWritable()) return SqliteDatabase::openImmutable(path);
        std::shared_ptr<SqliteDatabase> database = SqliteDatabase::open(path);
        // The write lock only when there is something to create or migrate, so
        // that reading never waits for another Quillory that is writing.
        if (userVersion(*database) >= kSchemaVersion) return database;
        database->transaction([&database] {
            const int version = userVersion(*database);
            if (version >= kSchemaVersion) return;  // another process was first
            if (version == 0) {
                createSchema(*database);
            } else {
                migrate(*database, version);
            }
            database->execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
        });
        return database;
    };
    m_database = co_await runInBackground(&m_worker, std::move(open));
}

QCoro::Task<> HistoryStore::insert(HistoryEntry entry) {
    auto work = [database = openDatabase(), entry = std::move(entry)] {
        static const QStringList columns = rowColumns();
        const ValueMap row = entry.toMap();
        ValueList arguments;
        for (const QString &column : columns) arguments.push_back(valueAt(row, column));
        QStringList placeholders(columns.size(), u"?"_s);
        database->execute(u"INSERT OR REPLACE INTO history ("_s + columns.join(u", "_s) + u") VALUES ("_s
                              + placeholders.join(u", "_s) + u')',
                          arguments);
    };
    co_await runInBackground(&m_worker, std::move(work));
}

namespace {

// Style and cleanup model names repeat across a whole history: the entries share one copy of each.
class SharedTexts {
public:
    void share(QString &text) { text = *m_texts.insert(text); }
    void share(std::optional<QString> &text) {
        if (text) share(*text);
    }

private:
    QSet<QString> m_texts;
};

}  // namespace

QCoro::Task<LoadedHistory> HistoryStore::loadEntries() {
    auto work = [database = openDatabase(), path = m_databasePath] {
        LoadedHistory history;
        const auto skip = [&history, &path](const ValueMap &row, const QString &reason) {
            const QString id = valueAt(row, u"id"_s).toText().value_or(u"(without id)"_s);
            history.damagedIds << id;
            // The reason names the column; the row's text never goes to the log.
            qCWarning(lcHistory).noquote() << u"History row %1 in %2 is damaged and was skipped: %3"_s.arg(id, path, reason);
        };
        const QString count = u"SELECT count(*) AS n FROM history"_s;
        history.entries.reserve(*valueAt(database->query(count).front(), u"n"_s).toInt());
        // The known columns by name: a newer Quillory's table may hold more.
        static const QString select =
            u"SELECT "_s + rowColumns().join(u", "_s) + u" FROM history ORDER BY created_at DESC"_s;
        SharedTexts shared;
        database->forEachRow(
            select, {},
            [&history, &skip, &shared](const ValueMap &row) {
                try {
                    HistoryEntry entry = HistoryEntry::fromMap(row);
                    shared.share(entry.styleId);
                    shared.share(entry.styleName);
                    shared.share(entry.cleanupModelId);
                    shared.share(entry.cleanupModelName);
                    history.entries.append(std::move(entry));
                } catch (const FormatException &error) {
                    skip(row, error.message());
                }
            },
            [&skip](const ValueMap &row, const QString &column) {
                skip(row, u"\""_s + column + u"\" holds binary data"_s);
            });
        return history;
    };
    co_return co_await runInBackground(&m_worker, std::move(work));
}

QCoro::Task<std::optional<RecordingsKept>> HistoryStore::remove(QString id) {
    auto work = [database = openDatabase(), id = std::move(id),
                 recordings = recordingsDirectory()]() -> std::optional<RecordingsKept> {
        std::optional<QString> audioPath;
        bool found = false;
        database->transaction([&] {
            database->forEachRow(
                u"SELECT audio_path FROM history WHERE id = ?"_s, {id},
                [&](const ValueMap &row) {
                    found = true;
                    audioPath = valueAt(row, u"audio_path"_s).toText();
                },
                [&](const ValueMap &, const QString &) { found = true; });
            database->execute(u"DELETE FROM history WHERE id = ?"_s, {id});
        });
        if (!found) return std::nullopt;
        RecordingsKept kept;
        if (audioPath) deleteRecording(*audioPath, recordings, kept);
        return kept;
    };
    co_return co_await runInBackground(&m_worker, std::move(work));
}

QCoro::Task<RecordingsKept> HistoryStore::clear() {
    auto work = [database = openDatabase(), recordings = recordingsDirectory()] {
        // The paths are read in the deleting transaction, so a row inserted
        // meanwhile can neither be missed nor leave its audio behind.
        QStringList audioPaths;
        database->transaction([&database, &audioPaths] {
            database->forEachRow(
                u"SELECT audio_path FROM history"_s, {},
                [&audioPaths](const ValueMap &row) {
                    if (auto path = valueAt(row, u"audio_path"_s).toText()) audioPaths << *path;
                },
                [](const ValueMap &, const QString &) {});
            database->execute(u"DELETE FROM history"_s);
        });
        RecordingsKept kept;
        for (const QString &path : audioPaths) deleteRecording(path, recordings, kept);
        return kept;
    };
    co_return co_await runInBackground(&m_worker, std::move(work));
}

QCoro::Task<> HistoryStore::close() {
    if (!m_database) co_return;
    // The last reference is dropped on the worker, after any queued operation.
    auto release = [database = std::exchange(m_database, nullptr)]() mutable { database.reset(); };
    co_await runInBackground(&m_worker, std::move(release));
}

}  // namespace quillory
