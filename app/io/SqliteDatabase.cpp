#include "SqliteDatabase.h"

#include "channel/Errors.h"
#include "quillory/PrivateFiles.h"

#include <QFile>
#include <QUrl>

#include <sqlite3.h>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace quillory {

using namespace Qt::StringLiterals;

DatabaseException::DatabaseException(const QString &message, int resultCode)
    : Exception(u"DatabaseException("_s + message + u")"_s), m_resultCode(resultCode) {}

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

[[noreturn]] void fail(sqlite3 *handle, int resultCode) {
    const char *message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(resultCode);
    throw DatabaseException(QString::fromUtf8(message), resultCode);
}

void bind(sqlite3 *handle, sqlite3_stmt *statement, int index, const Value &value) {
    int result = SQLITE_OK;
    switch (value.kind()) {
    case Value::Kind::Null: result = sqlite3_bind_null(statement, index); break;
    case Value::Kind::Bool: result = sqlite3_bind_int(statement, index, *value.toBool() ? 1 : 0); break;
    case Value::Kind::Int: result = sqlite3_bind_int64(statement, index, *value.toInt()); break;
    case Value::Kind::Real: result = sqlite3_bind_double(statement, index, *value.toReal()); break;
    case Value::Kind::Text: {
        const QByteArray utf8 = value.toText()->toUtf8();
        result = sqlite3_bind_text64(statement, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case Value::Kind::List:
    case Value::Kind::Map:
        throw ArgumentError(u"A "_s + Value::kindName(value.kind()) + u" cannot be stored in a database column"_s);
    }
    if (result != SQLITE_OK) fail(handle, result);
}

// A column value Value cannot carry.
struct UnsupportedColumn {};

Value column(sqlite3_stmt *statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return Value(static_cast<qint64>(sqlite3_column_int64(statement, index)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(statement, index));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        return Value(QString::fromUtf8(text, sqlite3_column_bytes(statement, index)));
    }
    case SQLITE_NULL: return Value();
    default: throw UnsupportedColumn{};
    }
}

}  // namespace

std::unique_ptr<SqliteDatabase> SqliteDatabase::openImmutable(const QString &path) {
    sqlite3 *handle = nullptr;
    QUrl uri = QUrl::fromLocalFile(path);
    uri.setQuery(u"immutable=1"_s);
    const int result = sqlite3_open_v2(uri.toEncoded().constData(), &handle,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(handle));
    if (result != SQLITE_OK) fail(handle, result);
    return database;
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString &path) {
    // A new database is the user's alone; SQLite gives its journal, write-ahead
    // log and shared memory the database file's mode.
    const int created = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                               PrivateFiles::fileMode);
    if (created >= 0) ::close(created);
    sqlite3 *handle = nullptr;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(handle));
    if (result != SQLITE_OK) fail(handle, result);
    sqlite3_busy_timeout(handle, 5000);
    database->query(u"PRAGMA journal_mode = WAL"_s);
    return database;
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(m_handle);
}

void SqliteDatabase::execute(const QString &sql, const ValueList &arguments) {
    query(sql, arguments);
}

std::vector<ValueMap> SqliteDatabase::query(const QString &sql, const ValueList &arguments) {
    std::vector<ValueMap> rows;
    forEachRow(sql, arguments, [&rows](const ValueMap &row) { rows.push_back(row); });
    return rows;
}

void SqliteDatabase::forEachRow(const QString &sql, const ValueList &arguments,
                                const std::function<void(const ValueMap &)> &visit,
                                const std::function<void(const ValueMap &, const QString &)> &unreadable) {
    sqlite3_stmt *raw = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (const int result = sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &raw, nullptr);
        result != SQLITE_OK) {
        fail(m_handle, result);
    }
    const Statement statement(raw);
    for (std::size_t i = 0; i < arguments.size(); ++i) bind(m_handle, raw, int(i) + 1, arguments[i]);

    std::vector<QString> names;
    const int columns = sqlite3_column_count(raw);
    for (int i = 0; i < columns; ++i) names.push_back(QString::fromUtf8(sqlite3_column_name(raw, i)));

    // One map serves every row: its nodes and keys are made once.
    ValueMap row;
    std::vector<Value *> slots;
    for (const QString &name : names) slots.push_back(&row[name]);
    for (;;) {
        const int result = sqlite3_step(raw);
        if (result == SQLITE_DONE) break;
        if (result != SQLITE_ROW) fail(m_handle, result);
        std::optional<int> unsupported;
        for (int i = 0; i < columns; ++i) {
            try {
                *slots[std::size_t(i)] = column(raw, i);
            } catch (const UnsupportedColumn &) {
                *slots[std::size_t(i)] = Value();
                if (!unsupported) unsupported = i;
            }
        }
        if (!unsupported) {
            visit(row);
        } else if (unreadable) {
            unreadable(row, names[std::size_t(*unsupported)]);
        } else {
            throw DatabaseException(u"BLOB columns are not supported ("_s + names[std::size_t(*unsupported)] + u')',
                                    SQLITE_MISMATCH);
        }
    }
}

void SqliteDatabase::rollback() noexcept {
    sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace quillory
