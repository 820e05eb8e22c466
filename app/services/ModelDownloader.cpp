#include "ModelDownloader.h"

#include "core/Background.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/FormatBytes.h"
#include "services/ArchiveExtractor.h"
#include "services/AtomicFile.h"
#include "services/ModelFiles.h"
#include "services/ModelManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>

#include <qcoro/qcorosignal.h>

#include <cmath>

namespace quillory {

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

constexpr qint64 kCheckpointBytes = 16 * 1024 * 1024;
constexpr qint64 kChunkBytes = 1024 * 1024;
constexpr qint64 kDefaultHeadroom = 512LL * 1024 * 1024;
constexpr int kMaxRedirects = 10;

// Fires on any sign of life from a reply: headers, body bytes or the end.
class ReplyActivity : public QObject {
    Q_OBJECT
public:
    explicit ReplyActivity(QNetworkReply *reply) {
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyActivity::happened);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyActivity::happened);
        connect(reply, &QNetworkReply::finished, this, &ReplyActivity::happened);
    }
Q_SIGNALS:
    void happened();
};

QCoro::Task<> nextActivity(QNetworkReply *reply) {
    if (reply->isFinished()) co_return;
    ReplyActivity activity(reply);
    co_await qCoro(&activity, &ReplyActivity::happened);
}

int statusOf(QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString header(QNetworkReply *reply, const char *name) {
    const QByteArray value = reply->rawHeader(name);
    return value.isNull() ? QString() : QString::fromLatin1(value);
}

ordered_json nullableText(const QString &text) {
    return text.isNull() ? ordered_json(nullptr) : ordered_json(text.toStdString());
}

bool validContentRange(QNetworkReply *reply, qint64 offset, qint64 total) {
    static const QRegularExpression pattern(uR"(^bytes (\d+)-(\d+)/(\d+)$)"_s);
    const QRegularExpressionMatch match = pattern.match(header(reply, "Content-Range"));
    if (!match.hasMatch()) return false;
    const qint64 first = match.captured(1).toLongLong();
    const qint64 last = match.captured(2).toLongLong();
    const qint64 size = match.captured(3).toLongLong();
    return first == offset && size == total && last >= first && last < total;
}

void validateResponseLength(QNetworkReply *reply, qint64 expected) {
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!declared.isValid()) return;
    const qint64 length = declared.toLongLong();
    if (length != -1 && length != expected) {
        throw StateError(u"The server returned "_s + formatBytes(length) + u" but "_s + formatBytes(expected)
                         + u" was expected."_s);
    }
}

}  // namespace

ModelDownloader::~ModelDownloader() {
    closeClient();
}

void ModelDownloader::newClient() {
    closeClient();
    m_client = std::make_unique<QNetworkAccessManager>();
}

void ModelDownloader::closeClient() {
    if (!m_client) return;
    for (QNetworkReply *reply : m_client->findChildren<QNetworkReply *>()) reply->abort();
    m_client.reset();
}

QCoro::Task<> ModelDownloader::run(LocalModelDescriptor descriptor) {
    if (descriptor.assetType == ModelAssetType::externalModelDirectory) {
        co_await runExternal(descriptor);
        co_return;
    }
    ModelManager &manager = m_manager;
    const QString id = descriptor.modelId;
    manager.m_activeDownloadId = id;
    manager.m_cancelRequested = false;
    const qint64 offset = recoverablePartialBytes(descriptor);
    manager.set(id, offset, ModelInstallState::downloading, true);

    std::exception_ptr failure;
    try {
        co_await transferAndInstall(descriptor, offset);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool cancelled = manager.m_cancelRequested;
    manager.m_activeRequest = nullptr;
    manager.m_activeDownloadId.reset();
    closeClient();
    if (failure) settleFailure(id, fileLength(manager.partialFile(descriptor)), failure, cancelled);
}

void ModelDownloader::settleFailure(const QString &modelId, qint64 bytes, std::exception_ptr failure,
                                    bool cancelled) {
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadJobCancelled &) {
        m_manager.set(modelId, bytes, ModelInstallState::notDownloaded, true);
        throw;
    } catch (...) {
        if (cancelled) {
            // The abort surfaced as some other error.
            m_manager.set(modelId, bytes, ModelInstallState::notDownloaded, true);
            throw DownloadJobCancelled();
        }
        m_manager.set(modelId, bytes, ModelInstallState::error, false, describeException(std::current_exception()));
        throw;
    }
}

QCoro::Task<> ModelDownloader::transferAndInstall(LocalModelDescriptor descriptor, qint64 offset) {
    ModelManager &manager = m_manager;
    co_await requireCapacity(descriptor, offset);
    if (offset < descriptor.sizeBytes) co_await transfer(descriptor, offset);
    if (manager.m_cancelRequested) throw DownloadJobCancelled();

    const QString partial = manager.partialFile(descriptor);
    const qint64 length = fileLength(partial);
    if (length != descriptor.sizeBytes) {
        throw StateError(u"Download is incomplete: received "_s + formatBytes(length) + u" of "_s
                         + formatBytes(descriptor.sizeBytes) + u"."_s);
    }
    manager.set(descriptor.modelId, length, ModelInstallState::verifying, true);
    const QString digest = co_await manager.hashFile(partial);
    if (digest != descriptor.sha256) {
        QFile::remove(partial);
        removeFileIfExists(manager.resumeMetadataFile(descriptor));
        throw StateError(u"The downloaded file failed SHA-256 verification and was discarded."_s);
    }
    co_await installVerifiedAsset(descriptor, partial);
    removeFileIfExists(manager.resumeMetadataFile(descriptor));
    manager.set(descriptor.modelId, descriptor.sizeBytes, ModelInstallState::downloaded, true);
}

QCoro::Task<> ModelDownloader::transfer(LocalModelDescriptor descriptor, qint64 offset) {
    ModelManager &manager = m_manager;
    newClient();
    QNetworkReply *response = co_await openResponse(descriptor, offset);
    if (manager.m_cancelRequested) throw DownloadJobCancelled();

    bool append = false;
    if (offset > 0) {
        const int status = statusOf(response);
        if (status == 206) append = validContentRange(response, offset, descriptor.sizeBytes);
        if (status == 200) {
            // The server ignored the range: start over with this same response.
            co_await requireCapacity(descriptor, offset);
            discardPartial(descriptor);
            offset = 0;
        } else if ((status == 206 && !append) || status == 416) {
            // The partial no longer fits the server's file: start over with a new request.
            closeClient();
            discardPartial(descriptor);
            co_await requireCapacity(descriptor, 0);
            newClient();
            offset = 0;
            response = co_await openResponse(descriptor, 0);
        }
    }
    const int status = statusOf(response);
    if (!(status == 200 || (status == 206 && append))) {
        if (status == 0 && response->error() != QNetworkReply::NoError) {
            throw HttpException(response->errorString(), descriptor.url.toString());
        }
        throw HttpException(u"Hugging Face returned HTTP "_s + QString::number(status) + u"."_s,
                            descriptor.url.toString());
    }
    validateResponseLength(response, descriptor.sizeBytes - offset);

    ordered_json resume = ordered_json::object();
    resume["modelId"] = descriptor.modelId.toStdString();
    resume["url"] = descriptor.url.toString().toStdString();
    resume["filename"] = descriptor.filename.toStdString();
    resume["sha256"] = descriptor.sha256.toStdString();
    resume["etag"] = nullableText(header(response, "ETag"));
    resume["lastModified"] = nullableText(header(response, "Last-Modified"));
    resume["expectedBytes"] = descriptor.sizeBytes;
    resume["downloadedBytes"] = offset;
    resume["updatedAt"] = DateTime::now().toUtcIso8601().toStdString();
    co_await writeResumeMetadata(manager.resumeMetadataFile(descriptor), std::move(resume));

    const QString partial = manager.partialFile(descriptor);
    QFile file(partial);
    if (!file.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate))) {
        throw FileSystemException(u"Cannot open file"_s, partial, errno);
    }
    qint64 sinceCheckpoint = 0;
    for (;;) {
        if (response->bytesAvailable() == 0) {
            if (response->isFinished()) break;
            co_await nextActivity(response);
            continue;
        }
        if (manager.m_cancelRequested) throw DownloadJobCancelled();
        const QByteArray chunk = response->read(kChunkBytes);
        if (file.write(chunk) != chunk.size()) throw FileSystemException(u"Cannot write file"_s, partial, errno);
        offset += chunk.size();
        sinceCheckpoint += chunk.size();
        if (sinceCheckpoint >= kCheckpointBytes) {
            file.flush();
            co_await checkpointResumeMetadata(descriptor, offset);
            sinceCheckpoint = 0;
        }
        manager.set(descriptor.modelId, offset, ModelInstallState::downloading, true);
    }
    file.flush();
    co_await checkpointResumeMetadata(descriptor, offset);
    file.close();
    if (manager.m_cancelRequested) throw DownloadJobCancelled();
    if (response->error() != QNetworkReply::NoError) {
        throw HttpException(response->errorString(), descriptor.url.toString());
    }
}

QCoro::Task<QNetworkReply *> ModelDownloader::openResponse(LocalModelDescriptor descriptor, qint64 offset) {
    ModelManager &manager = m_manager;
    QNetworkRequest request(descriptor.url);
    // Redirects are followed here, not by Qt: a reply that followed one can carry
    // the headers of both responses (two Content-Length values, two ETags).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("accept-encoding", "identity");
    if (offset > 0) {
        request.setRawHeader("range", "bytes=" + QByteArray::number(offset) + "-");
        if (const auto resume = readJsonObject(manager.resumeMetadataFile(descriptor))) {
            ordered_json validator = resume->value("etag", ordered_json());
            if (validator.is_null()) validator = resume->value("lastModified", ordered_json());
            if (validator.is_string() && !validator.get<std::string>().empty()) {
                request.setRawHeader("if-range", QByteArray::fromStdString(validator.get<std::string>()));
            }
        }
    }
    for (int redirects = 0;; ++redirects) {
        QNetworkReply *reply = m_client->get(request);
        // Bounded buffering: a slow disk slows the socket instead of filling memory.
        reply->setReadBufferSize(4 * kChunkBytes);
        manager.m_activeRequest = reply;
        while (!reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            co_await nextActivity(reply);
        }
        const int status = statusOf(reply);
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status < 300 || status >= 400 || location.isEmpty() || redirects == kMaxRedirects) co_return reply;
        if (manager.m_cancelRequested) throw DownloadJobCancelled();
        reply->abort();
        reply->deleteLater();
        request.setUrl(request.url().resolved(location));
    }
}

QCoro::Task<> ModelDownloader::requireCapacity(LocalModelDescriptor descriptor, qint64 alreadyDownloaded) {
    const QString unchecked = u"Quillory could not check available storage, so the download was not started."_s;
    ModelManager &manager = m_manager;
    if (!manager.availableStorageBytes) throw StorageCheckException(unchecked);
    std::optional<qint64> available;
    try {
        const ModelManager::AvailableStorage query = manager.availableStorageBytes;
        const QString directory = manager.modelsDirectory();
        available = co_await query(directory);
    } catch (...) {
        throw StorageCheckException(u"Quillory could not check available storage ("_s
                                    + describeException(std::current_exception()) + u")."_s);
    }
    if (!available || *available < 0) throw StorageCheckException(unchecked);
    const qint64 headroom = descriptor.headroomBytes.value_or(std::max(descriptor.sizeBytes / 10, kDefaultHeadroom));
    const qint64 missing = descriptor.sizeBytes - alreadyDownloaded;
    const qint64 required = missing > 0 ? headroom + missing : headroom;
    if (*available < required) throw InsufficientStorageException(required, *available);
}

qint64 ModelDownloader::recoverablePartialBytes(const LocalModelDescriptor &descriptor) {
    const QString partial = m_manager.partialFile(descriptor);
    const QFileInfo info(partial);
    if (!info.isFile()) return 0;
    const qint64 length = info.size();
    if (length > 0 && length <= descriptor.sizeBytes) {
        if (length == descriptor.sizeBytes) return length;
        if (const auto resume = readJsonObject(m_manager.resumeMetadataFile(descriptor))) {
            auto absentOr = [&resume](const char *key, const QString &expected) {
                const auto it = resume->find(key);
                return it == resume->end() || *it == ordered_json(expected.toStdString());
            };
            const bool matches = resume->value("modelId", "") == descriptor.modelId.toStdString()
                                 && resume->value("url", "") == descriptor.url.toString().toStdString()
                                 && resume->value("expectedBytes", qint64(-1)) == descriptor.sizeBytes
                                 && absentOr("filename", descriptor.filename) && absentOr("sha256", descriptor.sha256);
            if (matches) return length;
        }
    }
    discardPartial(descriptor);
    return 0;
}

// Resume metadata is fsynced; on the worker, so that flushing it (and the
// partial file's dirty pages with it) never stalls the event loop.
QCoro::Task<> ModelDownloader::writeResumeMetadata(QString path, ordered_json resume) {
    auto work = [path, resume] { writeJsonAtomically(path, resume); };
    co_await runInBackground(&m_manager.m_worker, std::move(work));
}

QCoro::Task<> ModelDownloader::checkpointResumeMetadata(LocalModelDescriptor descriptor, qint64 bytes) {
    auto work = [path = m_manager.resumeMetadataFile(descriptor), bytes] {
        auto resume = readJsonObject(path);
        if (!resume) return;
        (*resume)["downloadedBytes"] = bytes;
        (*resume)["updatedAt"] = DateTime::now().toUtcIso8601().toStdString();
        writeJsonAtomically(path, *resume);
    };
    co_await runInBackground(&m_manager.m_worker, std::move(work));
}

void ModelDownloader::discardPartial(const LocalModelDescriptor &descriptor) {
    removeFileIfExists(m_manager.partialFile(descriptor));
    const QString resume = m_manager.resumeMetadataFile(descriptor);
    removeFileIfExists(resume);
    removeFileIfExists(resume + u".tmp"_s);
}

QCoro::Task<> ModelDownloader::installVerifiedAsset(LocalModelDescriptor descriptor, QString partialFile) {
    ModelManager &manager = m_manager;
    const QString directory = manager.modelDirectory(descriptor);
    QDir().mkpath(directory);
    if (descriptor.assetType == ModelAssetType::file) {
        const QString target = manager.modelFile(descriptor);
        removeFileIfExists(target);
        if (!QFile::rename(partialFile, target)) throw FileSystemException(u"Cannot rename file"_s, partialFile, errno);
        writeJsonAtomically(manager.installMetadataFile(descriptor), manager.fileInstallMetadata(descriptor, target));
        co_return;
    }

    const LocalModelDescriptor *parent =
        descriptor.parentModelId ? manager.descriptor(*descriptor.parentModelId) : nullptr;
    if (!parent || manager.model(parent->modelId).state != ModelInstallState::downloaded) {
        throw StateError(u"Download Whisper Large-v3-Turbo Q5 before its Core ML accelerator."_s);
    }
    const QString scratch = manager.downloadsDirectory() + u'/' + descriptor.modelId + u".extracting"_s;
    removeTree(scratch);
    QDir().mkpath(scratch);
    std::exception_ptr failure;
    try {
        auto extract = [partialFile, scratch] { extractArchiveSafely(partialFile, scratch); };
        try {
            co_await runInBackground(&manager.m_worker, std::move(extract));
        } catch (const StateError &error) {
            const QString detail = error.message().trimmed();
            throw StateError(detail.isEmpty() ? u"Core ML encoder extraction failed."_s
                                              : u"Core ML encoder extraction failed: "_s + detail);
        }
        const QString result = scratch + u'/' + descriptor.installedName.value_or(descriptor.filename);
        const QDir extracted(result);
        if (!QFileInfo(result).isDir() || QFileInfo(result).isSymLink()
            || extracted.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            throw StateError(u"The Core ML archive did not contain the expected compiled encoder."_s);
        }
        const QString installed = manager.installedDirectory(descriptor);
        removeTree(installed);
        if (!QDir().rename(result, installed)) throw FileSystemException(u"Cannot rename"_s, result, errno);
        ordered_json metadata = ordered_json::object();
        metadata["modelId"] = descriptor.modelId.toStdString();
        metadata["repository"] = descriptor.repository.toStdString();
        metadata["filename"] = descriptor.filename.toStdString();
        metadata["installedName"] = descriptor.installedName.value_or(QString()).toStdString();
        metadata["sizeBytes"] = descriptor.sizeBytes;
        metadata["sha256"] = descriptor.sha256.toStdString();
        metadata["installedAt"] = DateTime::now().toUtcIso8601().toStdString();
        writeJsonAtomically(manager.installMetadataFile(descriptor), metadata);
        QFile::remove(partialFile);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        removeTree(scratch);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> ModelDownloader::runExternal(LocalModelDescriptor descriptor) {
    ModelManager &manager = m_manager;
    const QString id = descriptor.modelId;
    if (!manager.downloadExternal || !manager.isExternalInstalled) {
        throw UnsupportedError(descriptor.displayName + u" is not supported on this platform."_s);
    }
    manager.m_activeDownloadId = id;
    manager.m_cancelRequested = false;
    manager.set(id, 0, ModelInstallState::downloading, true);
    std::exception_ptr failure;
    try {
        co_await requireCapacity(descriptor, 0);
        const qint64 size = descriptor.sizeBytes;
        ModelManager *owner = &manager;
        auto onProgress = [owner, id, size](double fraction) {
            if (owner->m_cancelRequested) return;
            const double clamped = std::clamp(fraction, 0.0, 1.0);
            owner->set(id, qint64(std::llround(double(size) * clamped)), ModelInstallState::downloading, true);
        };
        const ModelManager::DownloadExternal downloadExternal = manager.downloadExternal;
        const QString directory = manager.modelDirectory(descriptor);
        co_await downloadExternal(id, directory, std::move(onProgress));
        if (manager.m_cancelRequested) throw DownloadJobCancelled();
        const ModelManager::IsExternalInstalled probe = manager.isExternalInstalled;
        if (!co_await probe(id, directory)) {
            throw StateError(u"whisper.cpp did not install a complete "_s + descriptor.displayName + u" model set."_s);
        }
        manager.set(id, descriptor.sizeBytes, ModelInstallState::downloaded, true);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool cancelled = manager.m_cancelRequested;
    manager.m_activeDownloadId.reset();
    if (failure) settleFailure(id, manager.model(id).downloadedBytes, failure, cancelled);
}

}  // namespace quillory

#include "ModelDownloader.moc"
