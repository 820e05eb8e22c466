// The long operations run off the event loop: while each runs, a timer on the
// loop keeps firing. Run on the loop, the operation would hold the timer back
// for its whole length; the check is relative to that length, so it holds on a
// slow or loaded machine too.
#include "history/HistoryStore.h"
#include "inference/WhisperTranscriptionEngine.h"
#include "models/ModelManager.h"
#include "support/Await.h"
#include "support/InferenceFixtures.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

// Watches the event loop while an operation runs: the longest time between two
// ticks of a 5 ms timer, against the operation's whole length.
class LoopWatch {
public:
    LoopWatch() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            m_longestGapMs = std::max(m_longestGapMs, m_sinceTick.restart());
            ++m_ticks;
        });
    }

    template <typename T>
    T run(QCoro::Task<T> &&operation) {
        m_clock.start();
        m_sinceTick.start();
        m_timer.start();
        if constexpr (std::is_void_v<T>) {
            await(std::move(operation));
            finish();
        } else {
            T result = await(std::move(operation));
            finish();
            return result;
        }
    }

    void expectResponsive(const char *what) const {
        SCOPED_TRACE(what);
        EXPECT_GE(m_durationMs, 100) << "the operation is too short to tell anything";
        EXPECT_GE(m_ticks, 3);
        EXPECT_LT(m_longestGapMs, std::max<qint64>(m_durationMs / 3, 50))
            << "the loop stood still for " << m_longestGapMs << " ms of " << m_durationMs << " ms";
    }

private:
    void finish() {
        m_timer.stop();
        m_durationMs = m_clock.elapsed();
        m_longestGapMs = std::max(m_longestGapMs, m_sinceTick.elapsed());
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGapMs = 0;
    qint64 m_durationMs = 0;
    int m_ticks = 0;
};

// 100,000 captures written straight into the table the store created.
void fillHistory(const QString &databasePath, int rows) {
    sqlite3 *database = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePath).constData(), &database), SQLITE_OK);
    sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(database,
                       "INSERT INTO history (id, created_at, kind, audio_path, raw_transcript, final_text, style_id, "
                       "style_name, duration_ms, model_used) VALUES (?, '2025-03-04T09:15:27.000Z', 'dictation', "
                       "NULL, 'raw words of a dictation', 'Final words of a dictation.', 'clear', 'Clear', 4200, 0)",
                       -1, &insert, nullptr);
    for (int row = 0; row < rows; ++row) {
        const std::string id = std::to_string(row);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(database);
}

TEST(EventLoopResponsiveness, LoadingALongHistory) {
    QTemporaryDir directory;
    HistoryStore store(HistoryStore::databasePathIn(directory.path()));
    await(store.initialize());
    fillHistory(store.databasePath(), 100'000);

    LoopWatch watch;
    const QList<HistoryEntry> entries = watch.run(store.loadEntries()).entries;
    EXPECT_EQ(entries.size(), 100'000);
    watch.expectResponsive("history");
    await(store.close());
}

TEST(EventLoopResponsiveness, HashingAModel) {
    QTemporaryDir directory;
    // A 1 GiB file of zeros (sparse, so it costs no disk) with no install
    // metadata: the manager hashes it to decide whether it is intact.
    LocalModelDescriptor model = fileDescriptor(u"big"_s, u"http://127.0.0.1:9"_s, QByteArray());
    model.sizeBytes = qint64(1) << 30;
    QFile file(directory.filePath(u"Models/big/big.bin"_s));
    QDir().mkpath(directory.filePath(u"Models/big"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(model.sizeBytes));
    file.close();

    ModelManager manager(directory.path(), {model});
    LoopWatch watch;
    watch.run(manager.initialize());
    EXPECT_EQ(manager.model(u"big"_s).state, ModelInstallState::error) << "the digest is not the catalog's";
    watch.expectResponsive("hashing");
}

TEST(EventLoopResponsiveness, TranscribingWithWhisper) {
    QTemporaryDir directory;
    const QString recording = directory.filePath(u"voice-1.wav"_s);
    writeNoiseWav(recording, 120.0);
    WhisperTranscriptionEngine engine;

    LoopWatch watch;
    // The tiny model says "Hello world" for each 30-second window.
    EXPECT_TRUE(watch.run(engine.transcribe(recording, u"en"_s, tinyWhisperModel())).startsWith(u"Hello world"_s));
    watch.expectResponsive("whisper");
    await(engine.unload());
}

}  // namespace
