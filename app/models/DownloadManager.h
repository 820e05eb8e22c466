#pragma once

#include "models/JsonFileDownloadQueueStore.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

class ModelManager;

// The waiting downloads, without the running one.
struct DownloadQueueSnapshot {
    QStringList modelIds;
    std::optional<int> position(const QString &modelId) const {
        const qsizetype index = modelIds.indexOf(modelId);
        return index < 0 ? std::nullopt : std::optional<int>(int(index) + 1);
    }
};

// A first-in, first-out queue of model downloads, run one after another by the
// ModelManager and kept in a file, so that downloads waiting or running at quit
// start again (and resume) at the next launch. Emits changed() after each change
// until dispose().
class DownloadManager : public QObject {
    Q_OBJECT

public:
    DownloadManager(ModelManager &models, std::unique_ptr<JsonFileDownloadQueueStore> store,
                    QObject *parent = nullptr);
    ~DownloadManager() override;

    // Restores the stored queue and starts it.
    QCoro::Task<> initialize();
    // Completes when the download has succeeded; fails with its error or
    // DownloadJobCancelled. Enqueueing a queued id joins its download.
    QCoro::Task<> enqueue(QString modelId);
    // Drops a waiting download, or stops the running one and waits until it settled.
    QCoro::Task<> cancel(QString modelId);
    QCoro::Task<> cancelAndWait(QString modelId);

    DownloadQueueSnapshot snapshot() const;
    QStringList queuedModelIds() const { return snapshot().modelIds; }
    std::optional<int> queuePosition(const QString &modelId) const { return snapshot().position(modelId); }
    bool isQueued(const QString &modelId) const;
    std::optional<QString> activeModelId() const { return m_activeModelId; }

    // Cancels everything; the queue file keeps the ids for the next start.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    class Job;

    std::shared_ptr<Job> find(const QString &modelId) const;
    QStringList ids() const;
    void notify();
    void complete(const std::shared_ptr<Job> &job, std::exception_ptr outcome);
    void removeJob(const std::shared_ptr<Job> &job);
    // The queue file is shared with other processes: each change is applied to
    // what it holds now, never written over it from memory.
    QCoro::Task<> persistAdded(QString modelId);
    QCoro::Task<> persistRemoved(QString modelId);
    QCoro::Task<> persistAndStart(std::shared_ptr<Job> job);
    QCoro::Task<> pump();
    static QCoro::Task<> settled(std::shared_ptr<Job> job);

    ModelManager &m_models;
    std::unique_ptr<JsonFileDownloadQueueStore> m_store;
    std::vector<std::shared_ptr<Job>> m_jobs;  // queue order; the first runs
    std::optional<QString> m_activeModelId;
    bool m_initialized = false;
    bool m_pumping = false;
    bool m_disposed = false;
};

}  // namespace quillory
