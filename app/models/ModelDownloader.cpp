#include "ModelDownloader.h"

#include "quillory/Background.h"
#include "quillory/PrivateFiles.h"
#include "base/DateTime.h"
#include "base/FormatBytes.h"
#include "channel/Errors.h"
#include "io/ArchiveExtractor.h"
#include "io/AtomicFile.h"
#include "io/FileOperations.h"
#include "io/Sha256File.h"
#include "models/ModelErrors.h"
#include "models/ModelMetadata.h"
#include "models/RangedDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace quillory {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kCheckpointBytes = 16 * 1024 * 1024;
// What one read takes from the connection at most: the whole of the reply's
// read buffer, so that a busy loop drains it in one step.
constexpr qint64 kChunkBytes = 4 * 1024 * 1024;
constexpr qint64 kDefaultHeadroom = 512LL * 1024 * 1024;

bool validContentRange(const QString &contentRange, qint64 offset, qint64 total) {
    static const QRegularExpression pattern(uR"(^bytes (\d+)-(\d+)/(\d+)$)"_s);
    const QRegularExpressionMatch match = pattern.match(contentRange);
    if (!match.hasMatch()) return false;
    const qint64 first = match.captured(1).toLongLong();
    const qint64 last = match.captured(2).toLongLong();
    const qint64 size = match.captured(3).toLongLong();
    return first == offset && size == total && last >= first && last < total;
}

std::optional<QString> nonNull(const QString &text) {
    return text.isNull() ? std::nullopt : std::optional(text);
}

// The SHA-256 a hosting service announces in X-Linked-Etag ("<64 hex digits>");
// empty when the header is absent or holds another kind of tag.
QString announcedDigest(const RangedDownload &transfer) {
    QString tag = transfer.announcedHeader("X-Linked-Etag").trimmed();
    if (tag.startsWith(u"W/"_s)) tag.remove(0, 2);
    if (tag.size() >= 2 && tag.startsWith(u'"') && tag.endsWith(u'"')) tag = tag.mid(1, tag.size() - 2);
    static const QRegularExpression sha256(u"^[0-9a-fA-F]{64}$"_s);
    return sha256.match(tag).hasMatch() ? tag.toLower() : QString();
}

}  // namespace

ModelDownloader::ModelDownloader(Owner &owner) : m_owner(owner) {}

ModelDownloader::~ModelDownloader() = default;

void ModelDownloader::cancel() {
    m_cancelled = true;
    if (m_transfer) m_transfer->abort();
}

void ModelDownloader::throwIfCancelled() const {
    if (m_cancelled) throw DownloadJobCancelled();
}

QCoro::Task<> ModelDownloader::run(LocalModelDescriptor descriptor) {
    if (descriptor.assetType == ModelAssetType::externalModelDirectory) {
        co_await runExternal(descriptor);
        co_return;
    }
    const QString id = descriptor.modelId;
    m_digest = descriptor.sha256;
    std::exception_ptr failure;
    try {
        claim(descriptor);
        const qint64 offset = recoverablePartialBytes(descriptor);
        m_owner.report(id, offset, ModelInstallState::downloading);
        co_await transferAndInstall(descriptor, offset);
    } catch (...) {
        failure = std::current_exception();
    }
    m_transfer.reset();
    m_lock.reset();
    if (failure) settleFailure(id, fileLength(m_owner.layout().partialFile(descriptor)), failure);
}

void ModelDownloader::claim(const LocalModelDescriptor &descriptor) {
    PrivateFiles::makeFolder(m_owner.layout().downloadsDirectory());
    m_lock = FileLock::tryAcquire(m_owner.layout().downloadLockFile(descriptor));
    if (!m_lock) {
        throw StateError(descriptor.displayName + u" is already being downloaded by another Quillory process."_s);
    }
}

void ModelDownloader::settleFailure(const QString &modelId, qint64 bytes, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadJobCancelled &) {
        m_owner.report(modelId, bytes, ModelInstallState::notDownloaded);
        throw;
    } catch (...) {
        if (m_cancelled) {
            // The abort surfaced as some other error.
            m_owner.report(modelId, bytes, ModelInstallState::notDownloaded);
            throw DownloadJobCancelled();
        }
        m_owner.report(modelId, bytes, ModelInstallState::error, describeException(std::current_exception()));
        throw;
    }
}

QCoro::Task<QString> ModelDownloader::hashFile(QString path) {
    auto work = [path] { return sha256OfFile(path); };
    co_return co_await runInBackground(&m_owner.worker(), std::move(work));
}

QCoro::Task<> ModelDownloader::transferAndInstall(LocalModelDescriptor descriptor, qint64 offset) {
    const ModelLayout &layout = m_owner.layout();
    co_await requireCapacity(descriptor, offset);
    if (offset < descriptor.sizeBytes) co_await transfer(descriptor, offset);
    throwIfCancelled();

    const QString partial = layout.partialFile(descriptor);
    const qint64 length = fileLength(partial);
    if (length != descriptor.sizeBytes) {
        throw StateError(u"Download is incomplete: received "_s + formatBytes(length) + u" of "_s
                         + formatBytes(descriptor.sizeBytes) + u"."_s);
    }
    m_owner.report(descriptor.modelId, length, ModelInstallState::verifying);
    const QString digest = co_await hashFile(partial);
    if (!m_digest.isEmpty() && digest != m_digest) {
        QFile::remove(partial);
        removeFileIfExists(layout.resumeMetadataFile(descriptor));
        throw StateError(u"The downloaded file failed SHA-256 verification and was discarded."_s);
    }
    // The install metadata records what the installed bytes hash to.
    descriptor.sha256 = digest;
    co_await installVerifiedAsset(descriptor, partial);
    removeFileIfExists(layout.resumeMetadataFile(descriptor));
    m_owner.report(descriptor.modelId, descriptor.sizeBytes, ModelInstallState::downloaded);
}

QCoro::Task<> ModelDownloader::openResponse(LocalModelDescriptor descriptor, qint64 offset) {
    std::optional<QString> validator;
    if (offset > 0) {
        if (const auto resume = ResumeMetadata::read(m_owner.layout().resumeMetadataFile(descriptor))) {
            validator = resume->rangeValidator();
        }
    }
    m_transfer = std::make_unique<RangedDownload>(m_owner.timeouts());
    co_await m_transfer->open(descriptor.url, offset, validator);
}

QCoro::Task<> ModelDownloader::transfer(LocalModelDescriptor descriptor, qint64 offset) {
    const ModelLayout &layout = m_owner.layout();
    co_await openResponse(descriptor, offset);
    throwIfCancelled();

    bool append = false;
    if (offset > 0) {
        const int status = m_transfer->status();
        if (status == 206) append = validContentRange(m_transfer->header("Content-Range"), offset, descriptor.sizeBytes);
        if (status == 200) {
            // The server ignored the range: start over with this same response.
            co_await requireCapacity(descriptor, offset);
            discardPartial(descriptor);
            offset = 0;
        } else if ((status == 206 && !append) || status == 416) {
            // The partial no longer fits the server's file: start over with a new request.
            m_transfer.reset();
            discardPartial(descriptor);
            co_await requireCapacity(descriptor, 0);
            offset = 0;
            co_await openResponse(descriptor, 0);
        }
    }
    const int status = m_transfer->status();
    if (!(status == 200 || (status == 206 && append))) {
        if (status == 0) {
            const auto error = m_transfer->transportError();
            throw HttpException(error.value_or(u"The server sent no response."_s), descriptor.url.toString());
        }
        throw HttpException(u"Hugging Face returned HTTP "_s + QString::number(status) + u"."_s,
                            descriptor.url.toString());
    }
    if (descriptor.sha256.isEmpty()) {
        // A resumed file keeps the digest announced when it started, unless it had none.
        if (offset == 0 || m_digest.isEmpty()) m_digest = announcedDigest(*m_transfer);
    }
    const qint64 expectedLength = descriptor.sizeBytes - offset;
    if (const auto length = m_transfer->contentLength(); length && *length != expectedLength) {
        throw StateError(u"The server returned "_s + formatBytes(*length) + u" but "_s + formatBytes(expectedLength)
                         + u" was expected."_s);
    }

    ResumeMetadata resume{
        .modelId = descriptor.modelId,
        .url = descriptor.url.toString(),
        .filename = descriptor.filename,
        .sha256 = m_digest,
        .etag = nonNull(m_transfer->header("ETag")),
        .lastModified = nonNull(m_transfer->header("Last-Modified")),
        .expectedBytes = descriptor.sizeBytes,
        .downloadedBytes = offset,
        .updatedAt = DateTime::now().toUtcIso8601(),
    };
    const QString resumePath = layout.resumeMetadataFile(descriptor);
    {
        // Resume metadata is fsynced; on the worker, so that flushing it (and
        // the partial file's dirty pages with it) never stalls the event loop.
        auto write = [resume, resumePath] { resume.write(resumePath); };
        co_await runInBackground(&m_owner.worker(), std::move(write));
    }

    const QString partial = layout.partialFile(descriptor);
    QFile file(partial);
    if (!file.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate),
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw FileSystemException(u"Cannot open file"_s, partial, errno);
    }
    // Checkpoints run beside the transfer, so the socket keeps flowing while the
    // record is fsynced; at most one is in flight, and it ends before this does
    // (a late write must never recreate the record of a discarded partial).
    std::optional<QCoro::Task<>> checkpointInFlight;
    std::exception_ptr failure;
    bool overlong = false;
    try {
        qint64 sinceCheckpoint = 0;
        for (;;) {
            const QByteArray chunk = co_await m_transfer->read(kChunkBytes);
            if (chunk.isEmpty()) break;
            throwIfCancelled();
            if (chunk.size() > descriptor.sizeBytes - offset) {
                // An endless or over-long body: never write past the model's size.
                overlong = true;
                break;
            }
            if (file.write(chunk) != chunk.size()) throw FileSystemException(u"Cannot write file"_s, partial, errno);
            offset += chunk.size();
            sinceCheckpoint += chunk.size();
            if (sinceCheckpoint >= kCheckpointBytes && (!checkpointInFlight || checkpointInFlight->isReady())) {
                if (checkpointInFlight) co_await *checkpointInFlight;  // finished; surfaces its failure
                // The record never runs ahead of the bytes handed to the system.
                if (!file.flush()) throw FileSystemException(u"Cannot write file"_s, partial, errno);
                resume.downloadedBytes = offset;
                checkpointInFlight = checkpoint(resumePath, resume);
                sinceCheckpoint = 0;
            }
            m_owner.report(descriptor.modelId, offset, ModelInstallState::downloading);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (checkpointInFlight) {
        try {
            co_await *checkpointInFlight;
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    if (overlong) {
        file.close();
        m_transfer.reset();
        discardPartial(descriptor);
        throw StateError(u"The server sent more than the model's size ("_s + formatBytes(descriptor.sizeBytes)
                         + u"); the partial download was discarded."_s);
    }
    if (!file.flush()) throw FileSystemException(u"Cannot write file"_s, partial, errno);
    resume.downloadedBytes = offset;
    co_await checkpoint(resumePath, resume);
    file.close();
    throwIfCancelled();
    if (const auto error = m_transfer->transportError()) throw HttpException(*error, descriptor.url.toString());
}

// Rewrites the resume metadata with the bytes now on disk, unless it is gone.
QCoro::Task<> ModelDownloader::checkpoint(QString path, ResumeMetadata resume) {
    auto work = [path, resume]() mutable {
        if (!QFileInfo::exists(path)) return;
        resume.updatedAt = DateTime::now().toUtcIso8601();
        resume.write(path);
    };
    co_await runInBackground(&m_owner.worker(), std::move(work));
}

QCoro::Task<> ModelDownloader::requireCapacity(LocalModelDescriptor descriptor, qint64 alreadyDownloaded) {
    const QString unchecked = u"Quillory could not check available storage, so the download was not started."_s;
    const auto query = m_owner.hostOperations().availableStorage;
    if (!query) throw StorageCheckException(unchecked);
    std::optional<qint64> available;
    try {
        available = co_await query(m_owner.layout().modelsDirectory());
    } catch (...) {
        // Whatever went wrong (no answer, an answer of another type), the
        // outcome is the same: nothing was started.
        available.reset();
    }
    if (!available || *available < 0) throw StorageCheckException(unchecked);
    const qint64 headroom = descriptor.headroomBytes.value_or(std::max(descriptor.sizeBytes / 10, kDefaultHeadroom));
    const qint64 missing = descriptor.sizeBytes - alreadyDownloaded;
    const qint64 required = missing > 0 ? headroom + missing : headroom;
    if (*available < required) throw InsufficientStorageException(required, *available);
}

qint64 ModelDownloader::recoverablePartialBytes(const LocalModelDescriptor &descriptor) {
    const QFileInfo info(m_owner.layout().partialFile(descriptor));
    if (!info.isFile()) return 0;
    const qint64 length = info.size();
    if (length > 0 && length <= descriptor.sizeBytes) {
        const auto resume = ResumeMetadata::read(m_owner.layout().resumeMetadataFile(descriptor));
        const bool belongs = resume && resume->describes(descriptor);
        if (belongs && descriptor.sha256.isEmpty()) m_digest = resume->sha256.value_or(QString());
        // A file whose digest came from the server needs the record of that digest.
        if (length == descriptor.sizeBytes && (belongs || !descriptor.sha256.isEmpty())) return length;
        // Without a validator a range request could append the server's new
        // file to the old one's bytes.
        if (belongs && resume->rangeValidator()) return length;
    }
    discardPartial(descriptor);
    return 0;
}

void ModelDownloader::discardPartial(const LocalModelDescriptor &descriptor) {
    const ModelLayout &layout = m_owner.layout();
    removeFileIfExists(layout.partialFile(descriptor));
    const QString resume = layout.resumeMetadataFile(descriptor);
    removeFileIfExists(resume);
    for (const QString &leftover : atomicWriteLeftovers(resume)) removeFileIfExists(leftover);
}

QCoro::Task<> ModelDownloader::installVerifiedAsset(LocalModelDescriptor descriptor, QString partialFile) {
    const ModelLayout layout = m_owner.layout();
    if (descriptor.assetType == ModelAssetType::file) {
        // Renaming and the fsynced metadata write run on the worker, off the event loop.
        auto install = [layout, descriptor, partialFile] {
            PrivateFiles::makeFolder(layout.modelDirectory(descriptor));
            const QString target = layout.modelFile(descriptor);
            removeFileIfExists(target);
            if (!QFile::rename(partialFile, target)) {
                throw FileSystemException(u"Cannot rename file"_s, partialFile, errno);
            }
            InstallMetadata::forFile(descriptor, target).write(layout.installMetadataFile(descriptor));
        };
        co_await runInBackground(&m_owner.worker(), std::move(install));
        co_return;
    }

    if (!descriptor.parentModelId || !m_owner.isInstalled(*descriptor.parentModelId)) {
        throw StateError(u"Download Whisper Large-v3-Turbo Q5 before its Core ML accelerator."_s);
    }
    auto extract = [layout, descriptor, partialFile] {
        const QString scratch = layout.extractionDirectory(descriptor);
        std::exception_ptr failure;
        try {
            removeTree(scratch);
            PrivateFiles::makeFolder(scratch);
            try {
                extractArchiveSafely(partialFile, scratch);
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
            PrivateFiles::makeFolder(layout.modelDirectory(descriptor));
            const QString installed = layout.installedDirectory(descriptor);
            removeTree(installed);
            if (!QDir().rename(result, installed)) throw FileSystemException(u"Cannot rename"_s, result, errno);
            PrivateFiles::restrictTree(installed);  // the archive's own modes
            InstallMetadata::forArchive(descriptor).write(layout.installMetadataFile(descriptor));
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
    };
    co_await runInBackground(&m_owner.worker(), std::move(extract));
}

QCoro::Task<> ModelDownloader::runExternal(LocalModelDescriptor descriptor) {
    const ModelHostOperations &host = m_owner.hostOperations();
    const QString id = descriptor.modelId;
    if (!host.downloadExternal || !host.isExternalInstalled) {
        throw UnsupportedError(descriptor.displayName + u" is not supported on this platform."_s);
    }
    m_owner.report(id, 0, ModelInstallState::downloading);
    std::exception_ptr failure;
    try {
        co_await requireCapacity(descriptor, 0);
        const qint64 size = descriptor.sizeBytes;
        Owner *owner = &m_owner;
        const bool *cancelled = &m_cancelled;
        auto onProgress = [owner, cancelled, id, size](double fraction) {
            if (*cancelled) return;
            const double clamped = std::clamp(fraction, 0.0, 1.0);
            owner->report(id, qint64(std::llround(double(size) * clamped)), ModelInstallState::downloading);
        };
        const auto downloadExternal = host.downloadExternal;
        const QString directory = m_owner.layout().modelDirectory(descriptor);
        co_await downloadExternal(id, directory, std::move(onProgress));
        throwIfCancelled();
        const auto probe = host.isExternalInstalled;
        if (!co_await probe(id, directory)) {
            throw StateError(u"whisper.cpp did not install a complete "_s + descriptor.displayName + u" model set."_s);
        }
        m_owner.report(id, descriptor.sizeBytes, ModelInstallState::downloaded);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) settleFailure(id, m_owner.reportedBytes(id), failure);
}

}  // namespace quillory
