#include "HistoryStore.h"

#include "base/Background.h"
#include "channel/Errors.h"
#include "io/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <set>

namespace quillory {

using namespace Qt::StringLiterals;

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

void deleteFileIfExists(const QString &path) {
    QFile file(path);
    if (!file.exists()) return;
    if (!file.remove() && QFileInfo::exists(path)) {
        throw FileSystemException(u"Cannot delete file"_s, path, errno);
    }
}

QStringList insertColumns() {
    QStringList names;
    for (const auto &[name, value] : HistoryEntry().toMap()) names << name;
    return names;
}

}  // namespace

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

std::shared_ptr<SqliteDatabase> HistoryStore::openDatabase() const {
    if (!m_database) throw StateError(u"HistoryStore.initialize must be called first."_s);
    return m_database;
}

QCoro::Task<> HistoryStore::initialize() {
    auto open = [path = m_databasePath] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        std::shared_ptr<SqliteDatabase> database = SqliteDatabase::open(path);
        database->transaction([&database] {
            const int version = int(valueAt(database->query(u"PRAGMA user_version"_s).front(), u"user_version"_s)
                                        .toInt()
                                        .value_or(0));
            if (version == kSchemaVersion) return;
            if (version == 0) {
                createSchema(*database);
            } else if (version < kSchemaVersion) {
                migrate(*database, version);
            } else {
                return;  // a newer Quillory's database: leave it as it is
            }
            database->execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
        });
        return database;
    };
    m_database = co_await runInBackground(&m_worker, std::move(open));
}

QCoro::Task<> HistoryStore::insert(HistoryEntry entry) {
    auto work = [database = openDatabase(), entry = std::move(entry)] {
        static const QStringList columns = insertColumns();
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

QCoro::Task<QList<HistoryEntry>> HistoryStore::loadEntries() {
    auto work = [database = openDatabase()] {
        QList<HistoryEntry> entries;
        const QString count = u"SELECT count(*) AS n FROM history"_s;
        entries.reserve(*valueAt(database->query(count).front(), u"n"_s).toInt());
        database->forEachRow(u"SELECT * FROM history ORDER BY created_at DESC"_s, {},
                             [&entries](const ValueMap &row) { entries.append(HistoryEntry::fromMap(row)); });
        return entries;
    };
    co_return co_await runInBackground(&m_worker, std::move(work));
}

QCoro::Task<> HistoryStore::remove(HistoryEntry entry) {
    auto work = [database = openDatabase(), entry = std::move(entry)] {
        database->execute(u"DELETE FROM history WHERE id = ?"_s, {entry.id});
        if (entry.audioPath) deleteFileIfExists(*entry.audioPath);
    };
    co_await runInBackground(&m_worker, std::move(work));
}

QCoro::Task<> HistoryStore::clear() {
    auto work = [database = openDatabase()] {
        // The paths are read in the deleting transaction, so a row inserted
        // meanwhile can neither be missed nor leave its audio behind.
        QStringList audioPaths;
        database->transaction([&database, &audioPaths] {
            for (const ValueMap &row : database->query(u"SELECT audio_path FROM history"_s)) {
                if (auto path = valueAt(row, u"audio_path"_s).toText()) audioPaths << *path;
            }
            database->execute(u"DELETE FROM history"_s);
        });
        for (const QString &path : audioPaths) deleteFileIfExists(path);
    };
    co_await runInBackground(&m_worker, std::move(work));
}

QCoro::Task<> HistoryStore::close() {
    if (!m_database) co_return;
    // The last reference is dropped on the worker, after any queued operation.
    auto release = [database = std::exchange(m_database, nullptr)]() mutable { database.reset(); };
    co_await runInBackground(&m_worker, std::move(release));
}

}  // namespace quillory
