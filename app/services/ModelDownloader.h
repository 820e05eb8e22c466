#pragma once

#include "core/LocalModelDescriptor.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkReply;

namespace quillory {

class ModelManager;

// Runs one download of a ModelManager: streams the asset into its partial file
// (resuming it when it still matches the catalog entry), checks free space and
// lengths, verifies the SHA-256, and installs the file or extracted directory.
// External model directories are fetched through the manager's host operation.
class ModelDownloader {
public:
    explicit ModelDownloader(ModelManager &manager) : m_manager(manager) {}
    ~ModelDownloader();
    ModelDownloader(const ModelDownloader &) = delete;
    ModelDownloader &operator=(const ModelDownloader &) = delete;

    QCoro::Task<> run(LocalModelDescriptor descriptor);

private:
    QCoro::Task<> runExternal(LocalModelDescriptor descriptor);
    QCoro::Task<> transferAndInstall(LocalModelDescriptor descriptor, qint64 offset);
    QCoro::Task<> transfer(LocalModelDescriptor descriptor, qint64 offset);
    QCoro::Task<QNetworkReply *> openResponse(LocalModelDescriptor descriptor, qint64 offset);
    QCoro::Task<> requireCapacity(LocalModelDescriptor descriptor, qint64 alreadyDownloaded);
    QCoro::Task<> installVerifiedAsset(LocalModelDescriptor descriptor, QString partialFile);
    qint64 recoverablePartialBytes(const LocalModelDescriptor &descriptor);
    QCoro::Task<> writeResumeMetadata(QString path, nlohmann::ordered_json resume);
    QCoro::Task<> checkpointResumeMetadata(LocalModelDescriptor descriptor, qint64 bytes);
    void discardPartial(const LocalModelDescriptor &descriptor);
    // Records a failed download in the model's state and rethrows it.
    [[noreturn]] void settleFailure(const QString &modelId, qint64 bytes, std::exception_ptr failure, bool cancelled);
    void newClient();
    void closeClient();

    ModelManager &m_manager;
    std::unique_ptr<QNetworkAccessManager> m_client;
};

}  // namespace quillory
