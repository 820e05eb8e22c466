#pragma once

#include "history/HistoryEntry.h"

#include <QList>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>

namespace quillory {

class SqliteDatabase;

// Keeps every finished capture as a row of the SQLite history database, and owns
// the audio files rows point to when rows are deleted. All database and file
// work runs on the store's own worker thread, one operation at a time; the
// calling thread only awaits it.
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

    // Opens or creates the database, creating or migrating the schema to version 4.
    QCoro::Task<> initialize();
    // Insert-or-replace by id.
    QCoro::Task<> insert(HistoryEntry entry);
    // Every entry, newest first.
    QCoro::Task<QList<HistoryEntry>> loadEntries();
    // The row, then its audio file when there is one.
    QCoro::Task<> remove(HistoryEntry entry);
    // Every row in one transaction, then each audio file the rows named. Works
    // even when some row no longer converts into an entry.
    QCoro::Task<> clear();
    // Does nothing when not open. Await it before destroying the store.
    QCoro::Task<> close();

private:
    std::shared_ptr<SqliteDatabase> openDatabase() const;

    QString m_databasePath;
    std::shared_ptr<SqliteDatabase> m_database;
    QThreadPool m_worker;
};

}  // namespace quillory
