#pragma once

#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quillory {

// The download queue's file: {"version":1,"modelIds":[...],"updatedAt":"..."},
// shared by every Quillory process. Each read and each change holds the file's
// lock ("<file>.lock"), so a change is read, applied and written as one step and
// never loses another process's change. Reads and writes run on the store's own
// worker thread, in call order.
class JsonFileDownloadQueueStore {
public:
    using Change = std::function<void(QStringList &modelIds)>;

    explicit JsonFileDownloadQueueStore(std::function<QString()> file);
    ~JsonFileDownloadQueueStore();
    JsonFileDownloadQueueStore(const JsonFileDownloadQueueStore &) = delete;
    JsonFileDownloadQueueStore &operator=(const JsonFileDownloadQueueStore &) = delete;

    // The stored ids; empty for a missing or malformed file. Never fails.
    QCoro::Task<QStringList> load();
    // Applies `change` to the stored ids and writes them atomically, under the
    // lock; returns the ids written. Failures propagate.
    QCoro::Task<QStringList> update(Change change);

    // The same steps, blocking, for a worker thread.
    static QStringList loadNow(const QString &path);
    static QStringList updateNow(const QString &path, const Change &change);

private:
    std::function<QString()> m_file;
    QThreadPool m_worker;
};

}  // namespace quillory
