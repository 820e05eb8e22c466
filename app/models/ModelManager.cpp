#include "ModelManager.h"

#include "quillory/Background.h"
#include "quillory/PrivateFiles.h"
#include "channel/Errors.h"
#include "io/AtomicFile.h"
#include "io/FileLock.h"
#include "io/FileOperations.h"
#include "io/Sha256File.h"
#include "models/ModelMetadata.h"

#include <QDir>
#include <QFileInfo>

namespace quillory {

using namespace Qt::StringLiterals;

namespace {

const QString kNotInitialized = u"ModelManager.initialize must be called first."_s;
const QString kOutsideModels = u"Refusing to remove a path outside the Models directory."_s;

bool isNonEmptyDirectory(const QString &path) {
    const QDir directory(path);
    return directory.exists() && !directory.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

}  // namespace

ModelManager::ModelManager(QString supportDirectory, QList<LocalModelDescriptor> catalog,
                           ModelHostOperations hostOperations, QObject *parent)
    : QObject(parent), m_supportDirectory(std::move(supportDirectory)), m_host(std::move(hostOperations)) {
    for (LocalModelDescriptor &descriptor : catalog) m_models.append(ManagedLocalModel{std::move(descriptor)});
    m_worker.setMaxThreadCount(1);
}

ModelManager::~ModelManager() {
    m_worker.waitForDone();
}

ManagedLocalModel ModelManager::model(const QString &modelId) const {
    for (const ManagedLocalModel &model : m_models) {
        if (model.descriptor.modelId == modelId) return model;
    }
    throw ArgumentError(u"id: no model is called \""_s + modelId + u'"');
}

const LocalModelDescriptor *ModelManager::descriptor(const QString &modelId) const {
    for (const ManagedLocalModel &model : m_models) {
        if (model.descriptor.modelId == modelId) return &model.descriptor;
    }
    return nullptr;
}

const ModelLayout &ModelManager::layout() const {
    if (!m_layout) throw StateError(kNotInitialized);
    return *m_layout;
}

bool ModelManager::isInstalled(const QString &modelId) const {
    return descriptor(modelId) && model(modelId).state == ModelInstallState::downloaded;
}

QCoro::Task<> ModelManager::initialize() {
    if (m_layout) co_return;
    m_layout = ModelLayout(m_supportDirectory + u"/Models"_s);
    // A download says why the folder cannot be made.
    PrivateFiles::tryMakeFolder(m_layout->downloadsDirectory());
    const QList<ManagedLocalModel> models = m_models;
    for (const ManagedLocalModel &model : models) co_await refresh(model.descriptor);
}

void ModelManager::report(const QString &modelId, qint64 bytes, ModelInstallState state,
                          std::optional<QString> error) {
    for (ManagedLocalModel &model : m_models) {
        if (model.descriptor.modelId != modelId) continue;
        model = model.copyWith(state, bytes, std::move(error), false);
        if (!m_disposed) Q_EMIT changed();
        return;
    }
}

QCoro::Task<QString> ModelManager::hashFile(QString path) {
    auto work = [path] { return sha256OfFile(path); };
    co_return co_await runInBackground(&m_worker, std::move(work));
}

QCoro::Task<> ModelManager::refresh(LocalModelDescriptor descriptor) {
    const QString id = descriptor.modelId;
    const ModelLayout &paths = layout();
    switch (descriptor.assetType) {
    case ModelAssetType::externalModelDirectory: {
        bool installed = false;
        if (m_host.isExternalInstalled) {
            try {
                const auto probe = m_host.isExternalInstalled;
                installed = co_await probe(id, paths.modelDirectory(descriptor));
            } catch (...) {
                installed = false;  // an unanswerable probe means "not installed"
            }
        }
        if (installed) {
            report(id, descriptor.sizeBytes, ModelInstallState::downloaded);
        } else {
            report(id, 0, ModelInstallState::notDownloaded);
        }
        co_return;
    }
    case ModelAssetType::coreMlCompiledModelArchive: {
        const QString directory = paths.installedDirectory(descriptor);
        if (!QFileInfo(directory).isDir()) {
            report(id, fileLength(paths.partialFile(descriptor)), ModelInstallState::notDownloaded);
            co_return;
        }
        const auto metadata = InstallMetadata::read(paths.installMetadataFile(descriptor));
        const bool trusted = metadata && metadata->sha256 == descriptor.sha256
                             && metadata->sizeBytes == descriptor.sizeBytes
                             && metadata->installedName.value_or(QString())
                                    == descriptor.installedName.value_or(QString())
                             && isNonEmptyDirectory(directory);
        if (trusted) {
            report(id, descriptor.sizeBytes, ModelInstallState::downloaded);
        } else {
            report(id, descriptor.sizeBytes, ModelInstallState::error,
                   u"The installed Core ML encoder is incomplete or corrupted."_s);
        }
        co_return;
    }
    case ModelAssetType::file: {
        const QString file = paths.modelFile(descriptor);
        const QFileInfo info(file);
        if (!info.isFile()) {
            report(id, fileLength(paths.partialFile(descriptor)), ModelInstallState::notDownloaded);
            co_return;
        }
        const qint64 size = info.size();
        if (size != descriptor.sizeBytes) {
            report(id, size, ModelInstallState::error, u"The installed model file is incomplete or corrupted."_s);
            co_return;
        }
        const auto metadata = InstallMetadata::read(paths.installMetadataFile(descriptor));
        const bool trusted = metadata && metadata->sha256 == descriptor.sha256
                             && metadata->sizeBytes == descriptor.sizeBytes
                             && metadata->fileModifiedAt.value_or(QString())
                                    == fileModifiedAt(file).value_or(QString());
        if (trusted) {
            report(id, descriptor.sizeBytes, ModelInstallState::downloaded);
            co_return;
        }
        report(id, size, ModelInstallState::verifying);
        const QString digest = co_await hashFile(file);
        if (digest != descriptor.sha256) {
            report(id, size, ModelInstallState::error, u"The installed model file is incomplete or corrupted."_s);
            co_return;
        }
        auto record = [metadataFile = paths.installMetadataFile(descriptor), descriptor, file] {
            InstallMetadata::forFile(descriptor, file).write(metadataFile);
        };
        co_await runInBackground(&m_worker, std::move(record));
        report(id, descriptor.sizeBytes, ModelInstallState::downloaded);
        co_return;
    }
    }
}

QCoro::Task<QString> ModelManager::installedPath(QString modelId) {
    const ManagedLocalModel current = model(modelId);
    const LocalModelDescriptor &descriptor = current.descriptor;
    if (current.state != ModelInstallState::downloaded) {
        throw StateError(descriptor.displayName + u" is not downloaded."_s);
    }
    const ModelLayout &paths = layout();
    QString path;
    switch (descriptor.assetType) {
    case ModelAssetType::file: path = paths.modelFile(descriptor); break;
    case ModelAssetType::coreMlCompiledModelArchive: path = paths.installedDirectory(descriptor); break;
    case ModelAssetType::externalModelDirectory: path = paths.modelDirectory(descriptor); break;
    }
    if (QFileInfo::exists(path)) co_return path;
    co_await refresh(descriptor);
    throw StateError(descriptor.displayName + u" is missing from local storage."_s);
}

void ModelManager::ensureInsideModelsDirectory(const QString &path) const {
    const QString root = QDir::cleanPath(QFileInfo(layout().modelsDirectory()).absoluteFilePath());
    const QString candidate = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (candidate == root || !candidate.startsWith(root + u'/')) throw StateError(kOutsideModels);
    // Lexically inside is not enough when a folder on the way is a link to elsewhere.
    const QString physicalRoot = QFileInfo(root).canonicalFilePath();
    const QString physicalParent = QFileInfo(QFileInfo(candidate).absolutePath()).canonicalFilePath();
    if (!physicalParent.isEmpty() && physicalParent != physicalRoot
        && !physicalParent.startsWith(physicalRoot + u'/')) {
        throw StateError(kOutsideModels);
    }
}

QCoro::Task<> ModelManager::remove(QString modelId) {
    const LocalModelDescriptor descriptor = model(modelId).descriptor;
    const bool ownDownload = m_activeDownloadId == modelId;
    cancelDownload(modelId);
    // Another process downloading this model would go on writing into deleted
    // files; the lock also keeps a new download from starting while deleting.
    std::optional<FileLock> lock;
    if (!ownDownload && descriptor.assetType != ModelAssetType::externalModelDirectory) {
        PrivateFiles::makeFolder(layout().downloadsDirectory());
        lock = FileLock::tryAcquire(layout().downloadLockFile(descriptor));
        if (!lock) {
            throw StateError(descriptor.displayName
                             + u" is being downloaded by another Quillory process; stop that download first."_s);
        }
    }
    QStringList companions;
    for (const ManagedLocalModel &other : m_models) {
        if (other.descriptor.parentModelId == modelId) companions << other.descriptor.modelId;
    }
    for (const QString &companion : companions) co_await remove(companion);

    const ModelLayout &paths = layout();
    QStringList trees;
    if (descriptor.assetType == ModelAssetType::externalModelDirectory) trees << paths.modelDirectory(descriptor);
    if (descriptor.assetType == ModelAssetType::coreMlCompiledModelArchive) {
        trees << paths.installedDirectory(descriptor);
    }
    QStringList files;
    if (descriptor.assetType == ModelAssetType::file) files << paths.modelFile(descriptor);
    const QString metadata = paths.installMetadataFile(descriptor);
    const QString resume = paths.resumeMetadataFile(descriptor);
    files << metadata << atomicWriteLeftovers(metadata) << paths.partialFile(descriptor) << resume
          << atomicWriteLeftovers(resume);
    const QString directory = paths.modelDirectory(descriptor);
    // Every path is checked before anything is deleted.
    for (const QString &path : trees + files + QStringList{directory}) ensureInsideModelsDirectory(path);

    auto deleteFiles = [trees, files, directory] {
        for (const QString &tree : trees) {
            if (QFileInfo::exists(tree) || QFileInfo(tree).isSymLink()) removeTree(tree);
        }
        for (const QString &file : files) removeFileIfExists(file);
        if (QFileInfo(directory).isDir() && !QFileInfo(directory).isSymLink() && !isNonEmptyDirectory(directory)) {
            QDir().rmdir(directory);
        }
    };
    co_await runInBackground(&m_worker, std::move(deleteFiles));
    report(modelId, 0, ModelInstallState::notDownloaded);
}

QCoro::Task<> ModelManager::download(QString modelId) {
    const LocalModelDescriptor *found = descriptor(modelId);
    if (!found) throw ArgumentError(u"id: no model is called \""_s + modelId + u'"');
    if (m_activeDownloadId) throw StateError(u"Finish or cancel the current model download first."_s);
    if (model(modelId).state == ModelInstallState::downloaded) co_return;
    const LocalModelDescriptor descriptor = *found;
    ModelDownloader downloader(*this);
    m_activeDownloadId = modelId;
    m_activeDownload = &downloader;
    std::exception_ptr failure;
    try {
        co_await downloader.run(descriptor);
    } catch (...) {
        failure = std::current_exception();
    }
    m_activeDownload = nullptr;
    m_activeDownloadId.reset();
    if (failure) std::rethrow_exception(failure);
}

void ModelManager::cancelDownload(const QString &modelId) {
    if (m_activeDownloadId != modelId) return;
    const LocalModelDescriptor *cancelled = descriptor(modelId);
    if (cancelled && cancelled->assetType == ModelAssetType::externalModelDirectory && m_host.cancelExternalDownload) {
        const auto cancelExternal = m_host.cancelExternalDownload;
        cancelExternal(modelId);  // fire and forget: its own failure changes nothing here
    }
    if (m_activeDownload) m_activeDownload->cancel();
}

void ModelManager::dispose() {
    m_disposed = true;
    if (m_activeDownload) m_activeDownload->cancel();
    disconnect(this, &ModelManager::changed, nullptr, nullptr);
}

}  // namespace quillory
