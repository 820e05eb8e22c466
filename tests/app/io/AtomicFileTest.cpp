#include "channel/Errors.h"
#include "io/AtomicFile.h"
#include "io/FileLock.h"
#include "models/JsonFileDownloadQueueStore.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

QStringList entries(const QString &directory) {
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Lets a write fail the way a full disk makes it fail (EFBIG instead of ENOSPC)
// for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST(AtomicFile, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    QTemporaryDir directory;
    const QString target = directory.filePath(u"queue.json"_s);
    writeFileAtomically(target, "old");
    {
        FileSizeLimit full(16);
        EXPECT_THROW(writeFileAtomically(target, QByteArray(4096, 'n')), FileSystemException);
    }
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(entries(directory.path()), QStringList{u"queue.json"_s});

    // The rename fails: the target is a folder.
    const QString folder = directory.filePath(u"folder"_s);
    writeBytes(folder + u"/inside"_s, "x");
    EXPECT_THROW(writeFileAtomically(folder, "new"), FileSystemException);
    EXPECT_EQ(entries(directory.path()), (QStringList{u"folder"_s, u"queue.json"_s}));
    EXPECT_TRUE(atomicWriteLeftovers(target).isEmpty());
}

// Two processes replace one file at the same time, without any lock: every
// write succeeds and every read sees a whole file (a shared temporary name made
// renames fail and readers see truncated files).
TEST(AtomicFile, TwoProcessesReplaceOneFileWithoutALock) {
    QTemporaryDir directory;
    const QString file = directory.filePath(u"shared.json"_s);
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i].start(QStringLiteral(QUEUE_WRITER_PATH), {file, u"writer-%1"_s.arg(i), u"1000"_s, u"replace"_s});
        ASSERT_TRUE(writers[i].waitForStarted());
    }
    for (QProcess &writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(110'000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
    EXPECT_EQ(entries(directory.path()), QStringList{u"shared.json"_s});
}

TEST(AtomicFile, FindsTheLeftoversOfAnInterruptedWriter) {
    QTemporaryDir directory;
    const QString target = directory.filePath(u"m.resume.json"_s);
    writeBytes(target + u".k2x9a.tmp"_s, "{");
    writeBytes(directory.filePath(u"m.resume.json.tmp.other"_s), "not ours");
    writeBytes(directory.filePath(u"n.resume.json.a.tmp"_s), "another file's");
    EXPECT_EQ(atomicWriteLeftovers(target), QStringList{target + u".k2x9a.tmp"_s});
}

TEST(FileLock, ExcludesEveryOtherHolderUntilReleased) {
    QTemporaryDir directory;
    const QString path = directory.filePath(u"m.lock"_s);
    std::optional<FileLock> first = FileLock::tryAcquire(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(FileLock::tryAcquire(path).has_value()) << "another descriptor, even in this process";

    // Another process sees the lock too.
    QProcess flock;
    flock.start(u"flock"_s, {u"--nonblock"_s, path, u"true"_s});
    ASSERT_TRUE(flock.waitForFinished(10'000));
    EXPECT_EQ(flock.exitCode(), 1);

    first.reset();
    EXPECT_TRUE(FileLock::tryAcquire(path).has_value());
    EXPECT_TRUE(QFile::exists(path)) << "the lock file stays";
}

// Two processes change the shared queue file at the same time, 500 times each:
// no change fails, none is lost, no reader ever sees a partial or empty queue.
TEST(JsonFileDownloadQueueStore, TwoProcessesChangeTheQueueWithoutLosingAChange) {
    QTemporaryDir directory;
    const QString file = directory.filePath(u"Models/.downloads/queue.json"_s);
    JsonFileDownloadQueueStore::updateNow(file, [](QStringList &ids) { ids = {u"keep"_s}; });
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i].start(QStringLiteral(QUEUE_WRITER_PATH), {file, u"writer-%1"_s.arg(i), u"500"_s});
        ASSERT_TRUE(writers[i].waitForStarted());
    }
    for (QProcess &writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(110'000));
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
    EXPECT_EQ(JsonFileDownloadQueueStore::loadNow(file), QStringList{u"keep"_s});
    EXPECT_EQ(entries(directory.filePath(u"Models/.downloads"_s)),
              (QStringList{u"queue.json"_s, u"queue.json.lock"_s}));
}

}  // namespace
