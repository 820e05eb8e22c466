#pragma once

#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quillory {

// The download queue's file: {"version":1,"modelIds":[...],"updatedAt":"..."}.
// Reads and writes run on the store's own worker thread, in call order.
class JsonFileDownloadQueueStore {
public:
    explicit JsonFileDownloadQueueStore(std::function<QString()> file);
    ~JsonFileDownloadQueueStore();
    JsonFileDownloadQueueStore(const JsonFileDownloadQueueStore &) = delete;
    JsonFileDownloadQueueStore &operator=(const JsonFileDownloadQueueStore &) = delete;

    // The stored ids; empty for a missing or malformed file. Never fails.
    QCoro::Task<QStringList> load();
    // Writes the ids atomically; failures propagate.
    QCoro::Task<> save(QStringList modelIds);

private:
    std::function<QString()> m_file;
    QThreadPool m_worker;
};

}  // namespace quillory
