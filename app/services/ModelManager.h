#pragma once

#include "core/LocalModelCatalog.h"
#include "core/ManagedLocalModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkReply;

namespace quillory {

// Owns the on-disk state of every catalog model under <support>/Models: where
// each lives, whether it is installed, partial, being verified or damaged, and
// the small metadata files that let it decide without hashing at every start.
// Removes models, resolves the path an engine loads, and runs one download at a
// time. Emits changed() after every state change until dispose().
class ModelManager : public QObject {
    Q_OBJECT

public:
    // Operations the platform may offer; an unset one means it does not.
    using AvailableStorage = std::function<QCoro::Task<std::optional<qint64>>(QString path)>;
    using ProgressCallback = std::function<void(double fraction)>;
    using DownloadExternal =
        std::function<QCoro::Task<>(QString modelId, QString directory, ProgressCallback onProgress)>;
    using IsExternalInstalled = std::function<QCoro::Task<bool>(QString modelId, QString directory)>;
    using CancelExternalDownload = std::function<QCoro::Task<>(QString modelId)>;

    explicit ModelManager(QString supportDirectory, QList<LocalModelDescriptor> catalog = localModelCatalog(),
                          QObject *parent = nullptr);
    ~ModelManager() override;

    AvailableStorage availableStorageBytes;
    DownloadExternal downloadExternal;
    IsExternalInstalled isExternalInstalled;
    CancelExternalDownload cancelExternalDownload;

    // Creates the directories and reads every model's state from disk.
    QCoro::Task<> initialize();

    QList<ManagedLocalModel> models() const { return m_models; }
    // Throws ArgumentError for an id outside the catalog.
    ManagedLocalModel model(const QString &modelId) const;
    const LocalModelDescriptor *descriptor(const QString &modelId) const;

    // Throw "ModelManager.initialize must be called first." before initialize().
    QString modelsDirectory() const;
    QString downloadsDirectory() const;
    QString modelDirectory(const LocalModelDescriptor &descriptor) const;
    QString modelFile(const LocalModelDescriptor &descriptor) const;
    std::optional<QString> modelsDirectoryPath() const { return m_modelsDirectory; }

    // The file or directory an engine loads; fails when the model is not
    // installed or its bytes vanished (then its state is read again).
    QCoro::Task<QString> installedPath(QString modelId);
    // Downloads, verifies and installs a model (resuming a partial download).
    QCoro::Task<> download(QString modelId);
    // Deletes a model, its companions and its partial download.
    QCoro::Task<> remove(QString modelId);
    // Stops the running download of `modelId`, if that is the running one.
    void cancelDownload(const QString &modelId);
    void dispose();

    // The install-metadata, resume-metadata and partial-download files of a model.
    QString installMetadataFile(const LocalModelDescriptor &descriptor) const;
    QString resumeMetadataFile(const LocalModelDescriptor &descriptor) const;
    QString partialFile(const LocalModelDescriptor &descriptor) const;
    // The extracted directory of an archive asset.
    QString installedDirectory(const LocalModelDescriptor &descriptor) const;

Q_SIGNALS:
    void changed();

private:
    friend class ModelDownloader;

    QCoro::Task<> refresh(LocalModelDescriptor descriptor);
    void set(const QString &modelId, qint64 downloadedBytes, ModelInstallState state, bool clearError = false,
             std::optional<QString> error = std::nullopt);
    void ensureInsideModelsDirectory(const QString &path) const;
    // The install metadata of a file asset, with its timestamps.
    nlohmann::ordered_json fileInstallMetadata(const LocalModelDescriptor &descriptor, const QString &file) const;
    QCoro::Task<QString> hashFile(QString path);

    QString m_supportDirectory;
    QList<ManagedLocalModel> m_models;
    std::optional<QString> m_modelsDirectory;
    std::optional<QString> m_activeDownloadId;
    QPointer<QNetworkReply> m_activeRequest;
    bool m_cancelRequested = false;
    bool m_disposed = false;
    QThreadPool m_worker;
};

// Modification time of a file as stored in install metadata (UTC ISO-8601,
// microseconds); nothing when the file does not exist.
std::optional<QString> fileModifiedAt(const QString &path);

}  // namespace quillory
