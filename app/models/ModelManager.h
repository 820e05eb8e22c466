#pragma once

#include "models/LocalModelCatalog.h"
#include "models/ManagedLocalModel.h"
#include "models/ModelDownloader.h"
#include "models/ModelHostOperations.h"
#include "models/ModelLayout.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillory {

// Owns the on-disk state of every catalog model under <support>/Models: whether
// each is installed, partial, being verified or damaged, from the small
// metadata files that let it decide without hashing at every start. Removes
// models, resolves the path an engine loads, and runs one download at a time.
// Emits changed() after every state change until dispose().
class ModelManager : public QObject, private ModelDownloader::Owner {
    Q_OBJECT

public:
    using ProgressCallback = ModelHostOperations::ProgressCallback;

    explicit ModelManager(QString supportDirectory, QList<LocalModelDescriptor> catalog = localModelCatalog(),
                          ModelHostOperations hostOperations = {}, QObject *parent = nullptr);
    ~ModelManager() override;

    // Creates the directories and reads every model's state from disk.
    QCoro::Task<> initialize();

    QList<ManagedLocalModel> models() const { return m_models; }
    // Throws ArgumentError for an id outside the catalog.
    ManagedLocalModel model(const QString &modelId) const;
    const LocalModelDescriptor *descriptor(const QString &modelId) const;

    // Throws "ModelManager.initialize must be called first." before initialize().
    const ModelLayout &layout() const override;
    QString modelsDirectory() const { return layout().modelsDirectory(); }
    // The same, or nothing before initialize().
    std::optional<QString> modelsDirectoryPath() const {
        return m_layout ? std::optional<QString>(m_layout->modelsDirectory()) : std::nullopt;
    }

    // The file or directory an engine loads; fails when the model is not
    // installed or its bytes vanished (then its state is read again).
    QCoro::Task<QString> installedPath(QString modelId);
    // Downloads, verifies and installs a model (resuming a partial download).
    QCoro::Task<> download(QString modelId);
    // Deletes a model, its companions and its partial download. Refuses while
    // another Quillory process downloads it.
    QCoro::Task<> remove(QString modelId);
    // Stops the running download of `modelId`, if that is the running one.
    void cancelDownload(const QString &modelId);
    void dispose();

    // How long downloads wait on a silent server (tests shorten them).
    void setDownloadTimeouts(DownloadTimeouts timeouts) { m_timeouts = timeouts; }

Q_SIGNALS:
    void changed();

private:
    // What the running download asks of the manager.
    const ModelHostOperations &hostOperations() const override { return m_host; }
    QThreadPool &worker() override { return m_worker; }
    bool isInstalled(const QString &modelId) const override;
    void report(const QString &modelId, qint64 bytes, ModelInstallState state,
                std::optional<QString> error = std::nullopt) override;
    qint64 reportedBytes(const QString &modelId) const override { return model(modelId).downloadedBytes; }
    DownloadTimeouts timeouts() const override { return m_timeouts; }

    QCoro::Task<> refresh(LocalModelDescriptor descriptor);
    QCoro::Task<QString> hashFile(QString path);
    void ensureInsideModelsDirectory(const QString &path) const;

    QString m_supportDirectory;
    ModelHostOperations m_host;
    QList<ManagedLocalModel> m_models;
    std::optional<ModelLayout> m_layout;
    std::optional<QString> m_activeDownloadId;
    ModelDownloader *m_activeDownload = nullptr;
    bool m_disposed = false;
    DownloadTimeouts m_timeouts;
    QThreadPool m_worker;
};

}  // namespace quillory
