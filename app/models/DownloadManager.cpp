#include "DownloadManager.h"

#include "channel/Errors.h"
#include "models/ModelErrors.h"
#include "models/ModelManager.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace quillory {

using namespace Qt::StringLiterals;

// One queued or running download. Settles once, with success or an error.
class DownloadManager::Job : public QObject {
    Q_OBJECT
public:
    explicit Job(QString id) : modelId(std::move(id)) {}
    QString modelId;
    bool cancelled = false;
    bool isSettled = false;
    std::exception_ptr outcome;
Q_SIGNALS:
    void settledNow();
};

DownloadManager::DownloadManager(ModelManager &models, std::unique_ptr<JsonFileDownloadQueueStore> store,
                                 QObject *parent)
    : QObject(parent), m_models(models), m_store(std::move(store)) {}

DownloadManager::~DownloadManager() {
    // Nobody may be left waiting on a job that can no longer settle.
    for (const auto &job : std::vector(m_jobs)) complete(job, std::make_exception_ptr(DownloadJobCancelled()));
}

std::shared_ptr<DownloadManager::Job> DownloadManager::find(const QString &modelId) const {
    const auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const auto &job) { return job->modelId == modelId; });
    return it == m_jobs.end() ? nullptr : *it;
}

QStringList DownloadManager::ids() const {
    QStringList all;
    for (const auto &job : m_jobs) all << job->modelId;
    return all;
}

DownloadQueueSnapshot DownloadManager::snapshot() const {
    QStringList waiting = ids();
    if (m_activeModelId) waiting.removeAll(*m_activeModelId);
    return {waiting};
}

bool DownloadManager::isQueued(const QString &modelId) const {
    return find(modelId) && m_activeModelId != modelId;
}

void DownloadManager::notify() {
    if (!m_disposed) Q_EMIT changed();
}

void DownloadManager::complete(const std::shared_ptr<Job> &job, std::exception_ptr outcome) {
    if (job->isSettled) return;
    job->isSettled = true;
    job->outcome = std::move(outcome);
    Q_EMIT job->settledNow();
}

void DownloadManager::removeJob(const std::shared_ptr<Job> &job) {
    m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), job), m_jobs.end());
}

QCoro::Task<> DownloadManager::settled(std::shared_ptr<Job> job) {
    if (!job->isSettled) co_await qCoro(job.get(), &Job::settledNow);
    if (job->outcome) std::rethrow_exception(job->outcome);
}

QCoro::Task<> DownloadManager::initialize() {
    if (m_initialized) co_return;
    QPointer<DownloadManager> self = this;
    const QStringList stored = co_await m_store->load();
    if (!self || m_disposed) co_return;
    for (const QString &id : stored) {
        if (!find(id)) m_jobs.push_back(std::make_shared<Job>(id));  // nobody waits on restored jobs
    }
    m_initialized = true;
    notify();
    if (!m_jobs.empty() && !m_pumping) pump();
}

QCoro::Task<> DownloadManager::enqueue(QString modelId) {
    if (m_disposed) throw StateError(u"The download manager has been disposed."_s);
    if (!m_initialized) throw StateError(u"DownloadManager.initialize must be called first."_s);
    std::shared_ptr<Job> job = find(modelId);
    if (!job) {
        job = std::make_shared<Job>(modelId);
        m_jobs.push_back(job);
        notify();
        persistAndStart(job);
    }
    co_await settled(job);
}

QCoro::Task<> DownloadManager::persistAdded(QString modelId) {
    auto add = [modelId](QStringList &stored) {
        if (!stored.contains(modelId)) stored.append(modelId);
    };
    co_await m_store->update(std::move(add));
}

QCoro::Task<> DownloadManager::persistRemoved(QString modelId) {
    auto drop = [modelId](QStringList &stored) { stored.removeAll(modelId); };
    co_await m_store->update(std::move(drop));
}

QCoro::Task<> DownloadManager::persistAndStart(std::shared_ptr<Job> job) {
    QPointer<DownloadManager> self = this;
    try {
        co_await persistAdded(job->modelId);
    } catch (...) {
        if (!self) co_return;
        removeJob(job);
        complete(job, std::current_exception());
        notify();
        co_return;
    }
    if (self && !m_pumping && !m_disposed) pump();
}

QCoro::Task<> DownloadManager::pump() {
    if (m_pumping || m_disposed) co_return;
    m_pumping = true;
    QPointer<DownloadManager> self = this;
    while (self && !m_disposed && !m_jobs.empty()) {
        const std::shared_ptr<Job> job = m_jobs.front();
        m_activeModelId = job->modelId;
        notify();
        std::exception_ptr outcome;
        if (job->cancelled) {
            outcome = std::make_exception_ptr(DownloadJobCancelled());
        } else {
            try {
                co_await m_models.download(job->modelId);
            } catch (...) {
                outcome = std::current_exception();
            }
            if (job->cancelled) outcome = std::make_exception_ptr(DownloadJobCancelled());
        }
        if (!self) {
            complete(job, outcome);
            co_return;
        }
        complete(job, outcome);
        removeJob(job);
        m_activeModelId.reset();
        if (!m_disposed) {
            try {
                co_await persistRemoved(job->modelId);
            } catch (...) {
                // The in-memory queue stays authoritative.
            }
            if (!self) co_return;
        }
        notify();
    }
    if (self) m_pumping = false;
}

QCoro::Task<> DownloadManager::cancel(QString modelId) {
    const std::shared_ptr<Job> job = find(modelId);
    if (!job) co_return;
    job->cancelled = true;
    if (m_activeModelId == modelId) {
        m_models.cancelDownload(modelId);
        try {
            co_await settled(job);
        } catch (...) {
            // Settled either way.
        }
        co_return;
    }
    removeJob(job);
    complete(job, std::make_exception_ptr(DownloadJobCancelled()));
    notify();
    try {
        co_await persistRemoved(modelId);
    } catch (...) {
        // The in-memory queue stays authoritative.
    }
}

QCoro::Task<> DownloadManager::cancelAndWait(QString modelId) {
    const std::shared_ptr<Job> job = find(modelId);
    if (!job) co_return;
    co_await cancel(modelId);
    try {
        co_await settled(job);
    } catch (...) {
        // Settled either way.
    }
}

void DownloadManager::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    if (m_activeModelId) m_models.cancelDownload(*m_activeModelId);
    for (const auto &job : std::vector(m_jobs)) {
        if (job->modelId == m_activeModelId) continue;
        complete(job, std::make_exception_ptr(DownloadJobCancelled()));
        removeJob(job);
    }
    disconnect(this, &DownloadManager::changed, nullptr, nullptr);
}

}  // namespace quillory

#include "DownloadManager.moc"
