#pragma once

#include "io/FileLock.h"
#include "models/LocalModelDescriptor.h"
#include "models/ModelHostOperations.h"
#include "models/ModelLayout.h"
#include "models/RangedDownload.h"

#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace quillory {

struct ResumeMetadata;

// Runs one download of a model: streams the asset into its partial file
// (resuming it while it still matches the catalog entry), checks free space and
// lengths, verifies the SHA-256, and installs the file or extracted directory.
// A file whose entry names no digest is checked against the one the hosting
// service announces (X-Linked-Etag), when it announces one.
// It holds the model's download lock for its whole run, so that no other
// Quillory process downloads the same model at the same time. External model
// directories are fetched through the program's operation.
class ModelDownloader {
public:
    // What the downloader asks of the model manager that runs it.
    class Owner {
    public:
        virtual const ModelLayout &layout() const = 0;
        virtual const ModelHostOperations &hostOperations() const = 0;
        // The manager's worker thread, for hashing and file work.
        virtual QThreadPool &worker() = 0;
        virtual bool isInstalled(const QString &modelId) const = 0;
        // Records a model's progress or outcome; an error only with ModelInstallState::error.
        virtual void report(const QString &modelId, qint64 bytes, ModelInstallState state,
                            std::optional<QString> error = std::nullopt) = 0;
        virtual qint64 reportedBytes(const QString &modelId) const = 0;
        virtual DownloadTimeouts timeouts() const = 0;

    protected:
        ~Owner() = default;
    };

    explicit ModelDownloader(Owner &owner);
    ~ModelDownloader();
    ModelDownloader(const ModelDownloader &) = delete;
    ModelDownloader &operator=(const ModelDownloader &) = delete;

    // Fails with the download's error, or DownloadJobCancelled after cancel().
    QCoro::Task<> run(LocalModelDescriptor descriptor);
    void cancel();

private:
    QCoro::Task<> runExternal(LocalModelDescriptor descriptor);
    // Creates Models/.downloads and takes the model's download lock.
    void claim(const LocalModelDescriptor &descriptor);
    QCoro::Task<> transferAndInstall(LocalModelDescriptor descriptor, qint64 offset);
    QCoro::Task<> transfer(LocalModelDescriptor descriptor, qint64 offset);
    QCoro::Task<> openResponse(LocalModelDescriptor descriptor, qint64 offset);
    QCoro::Task<> requireCapacity(LocalModelDescriptor descriptor, qint64 alreadyDownloaded);
    QCoro::Task<> installVerifiedAsset(LocalModelDescriptor descriptor, QString partialFile);
    QCoro::Task<QString> hashFile(QString path);
    QCoro::Task<> checkpoint(QString path, ResumeMetadata resume);
    qint64 recoverablePartialBytes(const LocalModelDescriptor &descriptor);
    void discardPartial(const LocalModelDescriptor &descriptor);
    void throwIfCancelled() const;
    // Records a failed download in the model's state and rethrows it.
    [[noreturn]] void settleFailure(const QString &modelId, qint64 bytes, std::exception_ptr failure);

    Owner &m_owner;
    std::unique_ptr<RangedDownload> m_transfer;
    std::optional<FileLock> m_lock;
    bool m_cancelled = false;
    QString m_digest;  // what the downloaded bytes must hash to; empty: nothing to check against
};

}  // namespace quillory
