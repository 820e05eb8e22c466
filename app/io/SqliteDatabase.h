#pragma once

#include "channel/Errors.h"
#include "channel/Value.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace quillory {

// "DatabaseException(<SQLite message>)"
class DatabaseException : public Exception {
public:
    DatabaseException(const QString &message, int resultCode);
    int resultCode() const { return m_resultCode; }

private:
    int m_resultCode;
};

// One SQLite connection. Not thread-safe: its owner uses it from one thread at a
// time. Statements are prepared with bound arguments; failures throw
// DatabaseException with SQLite's message.
class SqliteDatabase {
public:
    // Opens or creates the file (write-ahead journal, 5 s busy timeout).
    static std::unique_ptr<SqliteDatabase> open(const QString &path);
    // Opens an existing file that nothing may change while it is open (a file
    // in a folder that cannot be written): reads need no lock or journal file.
    static std::unique_ptr<SqliteDatabase> openImmutable(const QString &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    void execute(const QString &sql, const ValueList &arguments = {});
    // Every result row, keyed by column name.
    std::vector<ValueMap> query(const QString &sql, const ValueList &arguments = {});
    // As query, one row at a time: the map passed to `visit` is reused for the next row.
    // A row holding a value `Value` cannot carry (a BLOB) throws, unless
    // `unreadable` is given: it then gets the row (that column null) and the
    // column's name instead of `visit`.
    void forEachRow(const QString &sql, const ValueList &arguments, const std::function<void(const ValueMap &)> &visit,
                    const std::function<void(const ValueMap &, const QString &)> &unreadable = {});

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT; a failure rolls back and is rethrown.
    template <typename Body>
    void transaction(Body body) {
        execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            body();
        } catch (...) {
            rollback();
            throw;
        }
        execute(QStringLiteral("COMMIT"));
    }

private:
    explicit SqliteDatabase(sqlite3 *handle) : m_handle(handle) {}
    void rollback() noexcept;

    sqlite3 *m_handle;
};

}  // namespace quillory
