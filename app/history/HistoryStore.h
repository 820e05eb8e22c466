#pragma once

#include "history/HistoryEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quillory {

class SqliteDatabase;

// The history as read from the database: every row that converts, newest first,
// and the ids of the rows that do not (they stay in the file until deleted).
struct LoadedHistory {
    QList<HistoryEntry> entries;
    QStringList damagedIds;
};

// What a deletion did with the rows' recordings beyond deleting them.
struct RecordingsKept {
    // Left in place: not a regular file inside the Recordings folder (the
    // history deletes nothing else, and never through a link).
    QStringList leftInPlace;
    // Deletions that failed, as display texts.
    QStringList failures;

    bool isEmpty() const { return leftInPlace.isEmpty() && failures.isEmpty(); }
    // One sentence per kept file, naming it; empty when nothing was kept.
    QString description() const;
};

// Keeps every finished capture as a row of the SQLite history database, and owns
// the recordings rows point to when rows are deleted: those inside the
// Recordings folder beside the database. All database and file work runs on the
// store's own worker thread, one operation at a time; the calling thread only
// awaits it.
class HistoryStore {
public:
    static constexpr int kSchemaVersion = 4;

    explicit HistoryStore(QString databasePath);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // "<support directory>/quillory.sqlite"
    static QString databasePathIn(const QString &supportDirectory);

    QString databasePath() const { return m_databasePath; }
    // "<folder of the database>/Recordings": the only folder whose files a
    // deletion removes.
    QString recordingsDirectory() const;

    // Opens or creates the database, creating or migrating the schema to version 4.
    // Only a creation or migration takes the write lock; a database of a newer
    // version is read as it is, and a read-only folder can still be read.
    QCoro::Task<> initialize();
    // Insert-or-replace by id.
    QCoro::Task<> insert(HistoryEntry entry);
    // Every row that converts into an entry, newest first; the others are
    // skipped and counted (their ids go to the log, never their text).
    QCoro::Task<LoadedHistory> loadEntries();
    // Deletes the row with that id (converting or not), then its recording;
    // nothing when no row has the id.
    QCoro::Task<std::optional<RecordingsKept>> remove(QString id);
    // Every row in one transaction, then each recording the rows named; a
    // recording that cannot be deleted does not stop the others.
    QCoro::Task<RecordingsKept> clear();
    // Does nothing when not open. Await it before destroying the store.
    QCoro::Task<> close();

private:
    std::shared_ptr<SqliteDatabase> openDatabase() const;

    QString m_databasePath;
    std::shared_ptr<SqliteDatabase> m_database;
    QThreadPool m_worker;
};

}  // namespace quillory
