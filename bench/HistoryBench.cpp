// Measurements behind bench/run history:
//   history_bench make DIR COUNT    a history database of COUNT captures in DIR
//   history_bench startup DIR       seconds until the controller has started on it, against
//                                   a raw SQLite read of the same rows; then the median time
//                                   of one search keystroke over the whole history
#include "BenchMain.h"
#include "bridge/NativeBridge.h"
#include "channel/BinaryMessenger.h"
#include "channel/MethodChannel.h"
#include "channel/NativeProtocol.h"
#include "controller/AppController.h"
#include "history/HistoryStore.h"

#include <QElapsedTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

const char *const kWords[] = {"meeting", "milk", "budget", "call", "draft", "review", "garden", "invoice",
                              "travel", "dentist", "quarterly", "plan", "email", "notes", "team", "launch"};

QCoro::Task<> createSchema(QString directory) {
    HistoryStore store(HistoryStore::databasePathIn(directory));
    co_await store.initialize();
    co_await store.close();
}

void check(int status, sqlite3 *database) {
    if (status != SQLITE_OK && status != SQLITE_DONE && status != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(database));
    }
}

// Rows go in through SQLite directly, in one transaction: only reading is measured.
void insertRows(const QString &directory, int count) {
    sqlite3 *database = nullptr;
    check(sqlite3_open(HistoryStore::databasePathIn(directory).toUtf8().constData(), &database), database);
    check(sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr), database);
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(database,
                             "INSERT INTO history (id, created_at, kind, audio_path, raw_transcript, final_text, "
                             "style_id, style_name, duration_ms, model_used, cleanup_model_id, cleanup_model_name, "
                             "transcription_duration_ms, cleanup_duration_ms, total_tokens, tokens_per_second) "
                             "VALUES (?, ?, ?, ?, ?, ?, 'concise', 'Concise', ?, 1, 'qwen35-2b-general', "
                             "'Qwen3.5 2B', 800, 1100, 240, 41.5)",
                             -1, &insert, nullptr),
          database);
    const qint64 start = DateTime::parse(u"2024-01-01T00:00:00Z"_s).microsecondsSinceEpoch();
    for (int row = 0; row < count; ++row) {
        std::string text;
        for (int word = 0; word < 24; ++word) {
            text += kWords[(row * 7 + word * 3) % 16];
            text += ' ';
        }
        const DateTime created = DateTime::fromMicrosecondsSinceEpoch(start + qint64(row) * 60'000'000);
        const std::string id = std::to_string(created.microsecondsSinceEpoch()) + "-" + std::to_string(row);
        const std::string createdAt = created.toUtcIso8601().toStdString();
        const std::string audio = "/home/user/.local/share/Quillory/Recordings/voice-" + std::to_string(row) + ".wav";
        const std::string raw = "um so " + text;
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, createdAt.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row % 3 == 0 ? "note" : "dictation", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, audio.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, raw.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 7, 3000 + row % 5000);
        check(sqlite3_step(insert), database);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);
    sqlite3_close(database);
}

// The baseline: every column of every row, newest first, copied out of SQLite.
double rawRead(const QString &directory, size_t *rows) {
    QElapsedTimer clock;
    clock.start();
    sqlite3 *database = nullptr;
    check(sqlite3_open_v2(HistoryStore::databasePathIn(directory).toUtf8().constData(), &database,
                          SQLITE_OPEN_READONLY, nullptr),
          database);
    sqlite3_stmt *select = nullptr;
    check(sqlite3_prepare_v2(database, "SELECT * FROM history ORDER BY created_at DESC", -1, &select, nullptr),
          database);
    std::vector<std::vector<std::string>> table;
    const int columns = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(size_t(columns));
        for (int column = 0; column < columns; ++column) {
            const auto *text = sqlite3_column_text(select, column);
            row.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
        }
        table.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    sqlite3_close(database);
    *rows = table.size();
    return double(clock.nsecsElapsed()) / 1e9;
}

QCoro::Task<int> startup(QString directory) {
    size_t rows = 0;
    double raw = rawRead(directory, &rows);
    raw = std::min(raw, rawRead(directory, &rows));  // the better of two, with a warm page cache

    // A host that answers every call with nothing.
    BinaryMessenger hostSide;
    BinaryMessenger librarySide;
    BinaryMessenger::connectPeers(hostSide, librarySide);
    MethodChannel host(protocol::channelName, &hostSide);
    host.setMethodCallHandler([](MethodCall) -> QCoro::Task<Value> { co_return Value(); });

    // Three cold starts, each with a fresh controller; the median counts.
    const AppControllerOptions options{.supportDirectory = directory,
                                       .preferencesFile = directory + u"/preferences.json"_s,
                                       .llamaServerPath = u"/nonexistent"_s};
    std::vector<double> starts;
    QElapsedTimer clock;
    for (int run = 0; run < 2; ++run) {
        AppController earlier(&librarySide, options);
        clock.start();
        co_await earlier.initialize();
        starts.push_back(double(clock.nsecsElapsed()) / 1e9);
        co_await earlier.prepareForTermination();
    }
    AppController controller(&librarySide, options);
    clock.start();
    co_await controller.initialize();
    starts.push_back(double(clock.nsecsElapsed()) / 1e9);
    if (controller.initializationError()) throw std::runtime_error(controller.initializationError()->toStdString());
    if (size_t(controller.entries().size()) != rows) throw std::runtime_error("not every row was loaded");
    std::sort(starts.begin(), starts.end());
    const double started = starts[1];

    // The history is indexed in the background right after start-up (a fraction of a
    // second); nobody types into the search field sooner than this.
    co_await QCoro::sleepFor(std::chrono::seconds(1));
    std::vector<double> keystrokes;
    qsizetype matches = 0;
    for (const QString &typed : {u"m"_s, u"mi"_s, u"mil"_s, u"milk"_s, u"milk "_s, u"milk b"_s, u"b"_s, u"bu"_s,
                                 u"bud"_s, u"zebra"_s, u"quarterly plan"_s}) {
        clock.restart();
        controller.setSearchQuery(typed);
        matches += controller.entriesFor(std::nullopt).size();
        keystrokes.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    std::printf("rows %zu\nraw_seconds %.4f\nstartup_seconds %.4f\nkeystroke_ms_median %.2f\nkeystroke_ms_max %.2f\n"
                "matches %lld\n",
                rows, raw, started, keystrokes[keystrokes.size() / 2], keystrokes.back(), qint64(matches));
    co_await controller.prepareForTermination();
    co_return 0;
}

QCoro::Task<int> dispatch(QStringList arguments) {
    if (arguments.value(0) == u"make" && arguments.size() == 3) {
        co_await createSchema(arguments[1]);
        insertRows(arguments[1], arguments[2].toInt());
        co_return 0;
    }
    if (arguments.value(0) == u"startup" && arguments.size() == 2) co_return co_await startup(arguments[1]);
    std::fprintf(stderr, "usage: history_bench make DIR COUNT | startup DIR\n");
    co_return 2;
}

}  // namespace

int main(int argc, char *argv[]) { return runBenchmark(argc, argv, &dispatch); }
