#include "quillory/HostedModelFile.h"

#include "models/LocalModelCatalog.h"
#include "models/ModelDownloader.h"
#include "models/ModelLayout.h"
#include "models/ModelMetadata.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThreadPool>

#include <algorithm>

namespace quillory {

using namespace Qt::StringLiterals;

HostedFile parakeetModelFile() {
    const LocalModelDescriptor *entry = findCatalogModel(kParakeetModelId);
    return {
        .modelId = entry->modelId,
        .displayName = entry->displayName,
        .repository = entry->repository,
        .filename = entry->filename,
        .sizeBytes = entry->sizeBytes,
    };
}

namespace {

QCoro::Task<std::optional<qint64>> freeBytesOnVolume(QString path) {
    const QStorageInfo volume(path);
    if (!volume.isValid()) co_return std::nullopt;
    co_return volume.bytesAvailable();
}

}  // namespace

// The downloader's owner for one file outside the catalog's bookkeeping: the
// directory's parent is the models folder, the directory's name the model's.
struct HostedModelFile::Private final : ModelDownloader::Owner {
    Private(const HostedFile &file, const QString &directory)
        : paths(QFileInfo(QDir::cleanPath(directory)).absolutePath()) {
        const LocalModelDescriptor *entry = findCatalogModel(file.modelId);
        descriptor = LocalModelDescriptor{
            .modelId = file.modelId,
            .displayName = file.displayName,
            .repository = file.repository,
            .filename = file.filename,
            .sizeBytes = file.sizeBytes,
            .sha256 = QString(),  // announced by the service
            .url = modelDownloadUrl(file.repository, file.filename),
            .assetType = ModelAssetType::file,
            .parentModelId = QFileInfo(QDir::cleanPath(directory)).fileName(),
            .headroomBytes = entry ? entry->headroomBytes : std::nullopt,
        };
        host.availableStorage = freeBytesOnVolume;
        pool.setMaxThreadCount(1);
    }
    ~Private() { pool.waitForDone(); }

    const ModelLayout &layout() const override { return paths; }
    const ModelHostOperations &hostOperations() const override { return host; }
    QThreadPool &worker() override { return pool; }
    bool isInstalled(const QString &) const override { return false; }
    void report(const QString &, qint64 bytes, ModelInstallState state, std::optional<QString>) override {
        reported = bytes;
        if (state == ModelInstallState::downloading && onProgress && descriptor.sizeBytes > 0) {
            onProgress(std::clamp(double(bytes) / double(descriptor.sizeBytes), 0.0, 1.0));
        }
    }
    qint64 reportedBytes(const QString &) const override { return reported; }
    DownloadTimeouts timeouts() const override { return {}; }

    ModelLayout paths;
    LocalModelDescriptor descriptor;
    ModelHostOperations host;
    QThreadPool pool;
    ProgressHandler onProgress;
    qint64 reported = 0;
    std::unique_ptr<ModelDownloader> downloader;
};

HostedModelFile::HostedModelFile(HostedFile file, QString directory)
    : d(std::make_unique<Private>(file, directory)) {}

HostedModelFile::~HostedModelFile() = default;

QString HostedModelFile::path() const { return d->paths.modelFile(d->descriptor); }

bool HostedModelFile::isInstalled() const {
    const QString file = path();
    const QFileInfo info(file);
    if (!info.isFile() || info.size() != d->descriptor.sizeBytes) return false;
    const auto metadata = InstallMetadata::read(d->paths.installMetadataFile(d->descriptor));
    return metadata && metadata->modelId == d->descriptor.modelId && metadata->filename == d->descriptor.filename
           && metadata->sizeBytes == d->descriptor.sizeBytes && !metadata->sha256.isEmpty()
           && metadata->fileModifiedAt.value_or(QString()) == fileModifiedAt(file).value_or(QString());
}

QCoro::Task<> HostedModelFile::download(ProgressHandler onProgress) {
    if (isInstalled()) co_return;
    d->onProgress = std::move(onProgress);
    d->downloader = std::make_unique<ModelDownloader>(*d);
    std::exception_ptr failure;
    try {
        co_await d->downloader->run(d->descriptor);
    } catch (...) {
        failure = std::current_exception();
    }
    d->downloader.reset();
    d->onProgress = nullptr;
    if (failure) std::rethrow_exception(failure);
}

void HostedModelFile::cancel() {
    if (d->downloader) d->downloader->cancel();
}

}  // namespace quillory
