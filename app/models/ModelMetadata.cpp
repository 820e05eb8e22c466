#include "ModelMetadata.h"

#include "base/DateTime.h"
#include "io/AtomicFile.h"

#include <QFile>

#include <sys/stat.h>

namespace quillory {

using nlohmann::ordered_json;

namespace {

// Lenient typed reads of a metadata object: a missing key gives nothing; a key
// holding another type makes the whole record unreadable.
class Fields {
public:
    explicit Fields(const ordered_json &object) : m_object(object) {}

    bool valid() const { return m_valid; }

    std::optional<QString> text(const char *key) {
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null()) return std::nullopt;
        if (!found->is_string()) return invalid<QString>();
        return QString::fromStdString(found->get<std::string>());
    }
    std::optional<qint64> integer(const char *key) {
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null()) return std::nullopt;
        if (!found->is_number_integer()) return invalid<qint64>();
        return found->get<qint64>();
    }

private:
    template <typename T>
    std::optional<T> invalid() {
        m_valid = false;
        return std::nullopt;
    }

    const ordered_json &m_object;
    bool m_valid = true;
};

ordered_json nullable(const std::optional<QString> &text) {
    return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

}  // namespace

std::optional<QString> fileModifiedAt(const QString &path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    const qint64 microseconds = qint64(status.st_mtim.tv_sec) * 1'000'000 + status.st_mtim.tv_nsec / 1000;
    return DateTime::fromMicrosecondsSinceEpoch(microseconds).toUtcIso8601();
}

InstallMetadata InstallMetadata::forFile(const LocalModelDescriptor &descriptor, const QString &file) {
    return {
        .modelId = descriptor.modelId,
        .repository = descriptor.repository,
        .filename = descriptor.filename,
        .sizeBytes = descriptor.sizeBytes,
        .sha256 = descriptor.sha256,
        .fileModifiedAt = quillory::fileModifiedAt(file).value_or(QString()),
        .installedAt = DateTime::now().toUtcIso8601(),
    };
}

InstallMetadata InstallMetadata::forArchive(const LocalModelDescriptor &descriptor) {
    return {
        .modelId = descriptor.modelId,
        .repository = descriptor.repository,
        .filename = descriptor.filename,
        .installedName = descriptor.installedName.value_or(QString()),
        .sizeBytes = descriptor.sizeBytes,
        .sha256 = descriptor.sha256,
        .installedAt = DateTime::now().toUtcIso8601(),
    };
}

ordered_json InstallMetadata::toJson() const {
    ordered_json json = ordered_json::object();
    json["modelId"] = modelId.toStdString();
    json["repository"] = repository.toStdString();
    json["filename"] = filename.toStdString();
    if (installedName) json["installedName"] = installedName->toStdString();
    json["sizeBytes"] = sizeBytes;
    json["sha256"] = sha256.toStdString();
    if (fileModifiedAt) json["fileModifiedAt"] = fileModifiedAt->toStdString();
    json["installedAt"] = installedAt.toStdString();
    return json;
}

std::optional<InstallMetadata> InstallMetadata::read(const QString &path) {
    const auto json = readJsonObject(path);
    if (!json) return std::nullopt;
    Fields fields(*json);
    InstallMetadata metadata{
        .modelId = fields.text("modelId").value_or(QString()),
        .repository = fields.text("repository").value_or(QString()),
        .filename = fields.text("filename").value_or(QString()),
        .installedName = fields.text("installedName"),
        .sizeBytes = fields.integer("sizeBytes").value_or(-1),
        .sha256 = fields.text("sha256").value_or(QString()),
        .fileModifiedAt = fields.text("fileModifiedAt"),
        .installedAt = fields.text("installedAt").value_or(QString()),
    };
    if (!fields.valid()) return std::nullopt;
    return metadata;
}

void InstallMetadata::write(const QString &path) const { writeJsonAtomically(path, toJson()); }

ordered_json ResumeMetadata::toJson() const {
    ordered_json json = ordered_json::object();
    json["modelId"] = modelId.toStdString();
    json["url"] = url.toStdString();
    json["filename"] = nullable(filename);
    json["sha256"] = nullable(sha256);
    json["etag"] = nullable(etag);
    json["lastModified"] = nullable(lastModified);
    json["expectedBytes"] = expectedBytes;
    json["downloadedBytes"] = downloadedBytes;
    json["updatedAt"] = updatedAt.toStdString();
    return json;
}

std::optional<ResumeMetadata> ResumeMetadata::read(const QString &path) {
    const auto json = readJsonObject(path);
    if (!json) return std::nullopt;
    Fields fields(*json);
    ResumeMetadata metadata{
        .modelId = fields.text("modelId").value_or(QString()),
        .url = fields.text("url").value_or(QString()),
        .filename = fields.text("filename"),
        .sha256 = fields.text("sha256"),
        .etag = fields.text("etag"),
        .lastModified = fields.text("lastModified"),
        .expectedBytes = fields.integer("expectedBytes").value_or(-1),
        .downloadedBytes = fields.integer("downloadedBytes").value_or(0),
        .updatedAt = fields.text("updatedAt").value_or(QString()),
    };
    if (!fields.valid()) return std::nullopt;
    return metadata;
}

void ResumeMetadata::write(const QString &path) const { writeJsonAtomically(path, toJson()); }

bool ResumeMetadata::describes(const LocalModelDescriptor &descriptor) const {
    return modelId == descriptor.modelId && url == descriptor.url.toString() && expectedBytes == descriptor.sizeBytes
           && filename.value_or(descriptor.filename) == descriptor.filename
           && (descriptor.sha256.isEmpty() || sha256.value_or(descriptor.sha256) == descriptor.sha256);
}

std::optional<QString> ResumeMetadata::rangeValidator() const {
    if (etag && !etag->isEmpty() && !etag->startsWith(QStringLiteral("W/"))) return etag;
    if (lastModified && !lastModified->isEmpty()) return lastModified;
    return std::nullopt;
}

}  // namespace quillory
