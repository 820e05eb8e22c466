#include "ModelManager.h"

#include "core/Background.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "services/AtomicFile.h"
#include "services/ModelFiles.h"
#include "services/ModelDownloader.h"
#include "services/Sha256File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>

#include <sys/stat.h>

namespace quillory {

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

const QString kNotInitialized = u"ModelManager.initialize must be called first."_s;
const QString kOutsideModels = u"Refusing to remove a path outside the Models directory."_s;

std::string utf8(const QString &text) {
    return text.toStdString();
}

bool isNonEmptyDirectory(const QString &path) {
    const QDir directory(path);
    return directory.exists() && !directory.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

}  // namespace

std::optional<QString> fileModifiedAt(const QString &path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    const qint64 microseconds = qint64(status.st_mtim.tv_sec) * 1'000'000 + status.st_mtim.tv_nsec / 1000;
    return DateTime::fromMicrosecondsSinceEpoch(microseconds).toUtcIso8601();
}

ModelManager::ModelManager(QString supportDirectory, QList<LocalModelDescriptor> catalog, QObject *parent)
    : QObject(parent), m_supportDirectory(std::move(supportDirectory)) {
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

QString ModelManager::modelsDirectory() const {
    if (!m_modelsDirectory) throw StateError(kNotInitialized);
    return *m_modelsDirectory;
}

QString ModelManager::downloadsDirectory() const {
    return modelsDirectory() + u"/.downloads"_s;
}

QString ModelManager::modelDirectory(const LocalModelDescriptor &descriptor) const {
    return modelsDirectory() + u'/' + descriptor.parentModelId.value_or(descriptor.modelId);
}

QString ModelManager::modelFile(const LocalModelDescriptor &descriptor) const {
    return modelDirectory(descriptor) + u'/' + descriptor.filename;
}

QString ModelManager::installedDirectory(const LocalModelDescriptor &descriptor) const {
    return modelDirectory(descriptor) + u'/' + descriptor.installedName.value_or(descriptor.filename);
}

QString ModelManager::installMetadataFile(const LocalModelDescriptor &descriptor) const {
    if (descriptor.assetType == ModelAssetType::file) return modelDirectory(descriptor) + u"/install.json"_s;
    return modelDirectory(descriptor) + u'/' + descriptor.modelId + u".install.json"_s;
}

QString ModelManager::resumeMetadataFile(const LocalModelDescriptor &descriptor) const {
    return downloadsDirectory() + u'/' + descriptor.modelId + u".resume.json"_s;
}

QString ModelManager::partialFile(const LocalModelDescriptor &descriptor) const {
    return downloadsDirectory() + u'/' + descriptor.modelId + u".gguf.part"_s;
}

QCoro::Task<> ModelManager::initialize() {
    if (m_modelsDirectory) co_return;
    m_modelsDirectory = m_supportDirectory + u"/Models"_s;
    QDir().mkpath(downloadsDirectory());
    const QList<ManagedLocalModel> models = m_models;
    for (const ManagedLocalModel &model : models) co_await refresh(model.descriptor);
}

void ModelManager::set(const QString &modelId, qint64 downloadedBytes, ModelInstallState state, bool clearError,
                       std::optional<QString> error) {
    for (ManagedLocalModel &model : m_models) {
        if (model.descriptor.modelId != modelId) continue;
        model = model.copyWith(state, downloadedBytes, std::move(error), clearError);
        if (!m_disposed) Q_EMIT changed();
        return;
    }
}

QCoro::Task<QString> ModelManager::hashFile(QString path) {
    auto work = [path] { return sha256OfFile(path); };
    co_return co_await runInBackground(&m_worker, std::move(work));
}

ordered_json ModelManager::fileInstallMetadata(const LocalModelDescriptor &descriptor, const QString &file) const {
    ordered_json metadata = ordered_json::object();
    metadata["modelId"] = utf8(descriptor.modelId);
    metadata["repository"] = utf8(descriptor.repository);
    metadata["filename"] = utf8(descriptor.filename);
    metadata["sizeBytes"] = descriptor.sizeBytes;
    metadata["sha256"] = utf8(descriptor.sha256);
    metadata["fileModifiedAt"] = utf8(fileModifiedAt(file).value_or(QString()));
    metadata["installedAt"] = utf8(DateTime::now().toUtcIso8601());
    return metadata;
}

QCoro::Task<> ModelManager::refresh(LocalModelDescriptor descriptor) {
    const QString id = descriptor.modelId;
    switch (descriptor.assetType) {
    case ModelAssetType::externalModelDirectory: {
        bool installed = false;
        if (isExternalInstalled) {
            try {
                const IsExternalInstalled probe = isExternalInstalled;
                installed = co_await probe(id, modelDirectory(descriptor));
            } catch (...) {
                installed = false;  // an unanswerable probe means "not installed"
            }
        }
        if (installed) {
            set(id, descriptor.sizeBytes, ModelInstallState::downloaded, true);
        } else {
            set(id, 0, ModelInstallState::notDownloaded, true);
        }
        co_return;
    }
    case ModelAssetType::coreMlCompiledModelArchive: {
        const auto metadata = readJsonObject(installMetadataFile(descriptor));
        const QString directory = installedDirectory(descriptor);
        if (!QFileInfo(directory).isDir()) {
            set(id, fileLength(partialFile(descriptor)), ModelInstallState::notDownloaded, true);
            co_return;
        }
        const bool trusted = metadata && metadata->value("sha256", "") == utf8(descriptor.sha256)
                             && metadata->value("sizeBytes", qint64(-1)) == descriptor.sizeBytes
                             && metadata->value("installedName", "") == utf8(descriptor.installedName.value_or(QString()))
                             && isNonEmptyDirectory(directory);
        if (trusted) {
            set(id, descriptor.sizeBytes, ModelInstallState::downloaded, true);
        } else {
            set(id, descriptor.sizeBytes, ModelInstallState::error, false,
                u"The installed Core ML encoder is incomplete or corrupted."_s);
        }
        co_return;
    }
    case ModelAssetType::file: {
        const QString file = modelFile(descriptor);
        const QFileInfo info(file);
        if (!info.isFile()) {
            set(id, fileLength(partialFile(descriptor)), ModelInstallState::notDownloaded, true);
            co_return;
        }
        const qint64 size = info.size();
        if (size != descriptor.sizeBytes) {
            set(id, size, ModelInstallState::error, false, u"The installed model file is incomplete or corrupted."_s);
            co_return;
        }
        const auto metadata = readJsonObject(installMetadataFile(descriptor));
        const bool trusted = metadata && metadata->value("sha256", "") == utf8(descriptor.sha256)
                             && metadata->value("sizeBytes", qint64(-1)) == descriptor.sizeBytes
                             && metadata->value("fileModifiedAt", "") == utf8(fileModifiedAt(file).value_or(QString()));
        if (trusted) {
            set(id, descriptor.sizeBytes, ModelInstallState::downloaded, true);
            co_return;
        }
        set(id, size, ModelInstallState::verifying, true);
        const QString digest = co_await hashFile(file);
        if (digest != descriptor.sha256) {
            set(id, size, ModelInstallState::error, false, u"The installed model file is incomplete or corrupted."_s);
            co_return;
        }
        writeJsonAtomically(installMetadataFile(descriptor), fileInstallMetadata(descriptor, file));
        set(id, descriptor.sizeBytes, ModelInstallState::downloaded, true);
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
    QString path;
    switch (descriptor.assetType) {
    case ModelAssetType::file: path = modelFile(descriptor); break;
    case ModelAssetType::coreMlCompiledModelArchive: path = installedDirectory(descriptor); break;
    case ModelAssetType::externalModelDirectory: path = modelDirectory(descriptor); break;
    }
    if (QFileInfo::exists(path)) co_return path;
    co_await refresh(descriptor);
    throw StateError(descriptor.displayName + u" is missing from local storage."_s);
}

void ModelManager::ensureInsideModelsDirectory(const QString &path) const {
    if (!m_modelsDirectory) throw StateError(kNotInitialized);
    const QString root = QDir::cleanPath(QFileInfo(*m_modelsDirectory).absoluteFilePath());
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
    cancelDownload(modelId);
    QStringList companions;
    for (const ManagedLocalModel &other : m_models) {
        if (other.descriptor.parentModelId == modelId) companions << other.descriptor.modelId;
    }
    for (const QString &companion : companions) co_await remove(companion);

    if (descriptor.assetType == ModelAssetType::coreMlCompiledModelArchive
        || descriptor.assetType == ModelAssetType::externalModelDirectory) {
        const QString directory = descriptor.assetType == ModelAssetType::externalModelDirectory
                                      ? modelDirectory(descriptor)
                                      : installedDirectory(descriptor);
        ensureInsideModelsDirectory(directory);
        if (QFileInfo::exists(directory) || QFileInfo(directory).isSymLink()) removeTree(directory);
    }
    QStringList files;
    if (descriptor.assetType == ModelAssetType::file) files << modelFile(descriptor);
    const QString metadata = installMetadataFile(descriptor);
    const QString resume = resumeMetadataFile(descriptor);
    files << metadata << metadata + u".tmp"_s << partialFile(descriptor) << resume << resume + u".tmp"_s;
    for (const QString &file : files) {
        ensureInsideModelsDirectory(file);
        removeFileIfExists(file);
    }
    const QString directory = modelDirectory(descriptor);
    ensureInsideModelsDirectory(directory);
    if (QFileInfo(directory).isDir() && !QFileInfo(directory).isSymLink()
        && !isNonEmptyDirectory(directory)) {
        QDir().rmdir(directory);
    }
    set(modelId, 0, ModelInstallState::notDownloaded, true);
}

QCoro::Task<> ModelManager::download(QString modelId) {
    const LocalModelDescriptor *found = descriptor(modelId);
    if (!found) throw ArgumentError(u"id: no model is called \""_s + modelId + u'"');
    if (m_activeDownloadId) throw StateError(u"Finish or cancel the current model download first."_s);
    if (model(modelId).state == ModelInstallState::downloaded) co_return;
    ModelDownloader downloader(*this);
    co_await downloader.run(*found);
}

void ModelManager::cancelDownload(const QString &modelId) {
    if (m_activeDownloadId != modelId) return;
    m_cancelRequested = true;
    const LocalModelDescriptor *cancelled = descriptor(modelId);
    if (cancelled && cancelled->assetType == ModelAssetType::externalModelDirectory && cancelExternalDownload) {
        const CancelExternalDownload cancelExternal = cancelExternalDownload;
        cancelExternal(modelId);  // fire and forget: its own failure changes nothing here
    }
    if (m_activeRequest) m_activeRequest->abort();
}

void ModelManager::dispose() {
    m_disposed = true;
    m_cancelRequested = true;
    if (m_activeRequest) m_activeRequest->abort();
    disconnect(this, &ModelManager::changed, nullptr, nullptr);
}

}  // namespace quillory
