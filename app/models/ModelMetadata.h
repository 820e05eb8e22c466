#pragma once

#include "models/LocalModelDescriptor.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillory {

// What install.json (or <id>.install.json) records about an installed asset,
// so that the next start can trust it without hashing it again.
struct InstallMetadata {
    QString modelId;
    QString repository;
    QString filename;
    std::optional<QString> installedName;   // archives: the extracted directory
    qint64 sizeBytes = 0;
    QString sha256;
    std::optional<QString> fileModifiedAt;  // files: the installed file's modification time
    QString installedAt;

    // The record of a file asset installed at `file` (reads its modification time).
    static InstallMetadata forFile(const LocalModelDescriptor &descriptor, const QString &file);
    static InstallMetadata forArchive(const LocalModelDescriptor &descriptor);

    // Nothing when the file is missing, damaged or holds a value of another type.
    static std::optional<InstallMetadata> read(const QString &path);
    // Atomically; throws FileSystemException. Blocking: call it on a worker.
    void write(const QString &path) const;
    // Keys in their file order; the optional ones only when set.
    nlohmann::ordered_json toJson() const;
};

// What <id>.resume.json records about a partial download, so that a later run
// resumes it only while it still belongs to the same file on the server.
struct ResumeMetadata {
    QString modelId;
    QString url;
    std::optional<QString> filename;  // absent in files of older versions
    std::optional<QString> sha256;
    std::optional<QString> etag;      // the server's validators, null when it sent none
    std::optional<QString> lastModified;
    qint64 expectedBytes = 0;
    qint64 downloadedBytes = 0;
    QString updatedAt;

    // Nothing when the file is missing, damaged or holds a value of another type.
    static std::optional<ResumeMetadata> read(const QString &path);
    // Atomically; throws FileSystemException. Blocking: call it on a worker.
    void write(const QString &path) const;
    nlohmann::ordered_json toJson() const;

    // The partial it describes is a piece of `descriptor`'s file.
    bool describes(const LocalModelDescriptor &descriptor) const;
    // What a range request may send as If-Range: a strong ETag, else the
    // Last-Modified date; nothing when neither is stored (a weak ETag is never
    // allowed there), and then the partial cannot be resumed safely.
    std::optional<QString> rangeValidator() const;
};

// Modification time of a file as install metadata stores it (UTC ISO-8601,
// microseconds); nothing when the file does not exist.
std::optional<QString> fileModifiedAt(const QString &path);

}  // namespace quillory
