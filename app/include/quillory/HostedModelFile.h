#pragma once

// One model file from the model-hosting service, fetched by the library's
// downloader, for a model the program runs itself (the Parakeet speech model).

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace quillory {

// Where a file lives on the hosting service and how long it is.
struct HostedFile {
    QString modelId;     // names its partial download and lock under Models/.downloads
    QString displayName;  // for messages ("… is already being downloaded …")
    QString repository;  // <owner>/<name>
    QString filename;
    qint64 sizeBytes = 0;
};

// The Parakeet model's file as the catalog describes it.
HostedFile parakeetModelFile();

// The file in one directory of the models folder (Models/<name>/), downloaded
// resumably into the folder's .downloads (under HF_ENDPOINT like every model),
// checked against the SHA-256 the service announces in X-Linked-Etag, and only
// then moved into place with its install metadata. A partial or unverified file
// is never at path().
class HostedModelFile {
public:
    using ProgressHandler = std::function<void(double fraction)>;

    HostedModelFile(HostedFile file, QString directory);
    ~HostedModelFile();
    HostedModelFile(const HostedModelFile &) = delete;
    HostedModelFile &operator=(const HostedModelFile &) = delete;

    // <directory>/<filename>
    QString path() const;
    // The installed file still matches its install metadata (length, time, digest recorded).
    bool isInstalled() const;

    // Downloads, resuming a partial of the same file, unless it is installed.
    // Progress arrives as fractions 0–1 on the calling thread. Fails with the
    // download's error ("The model download was cancelled." after cancel()).
    QCoro::Task<> download(ProgressHandler onProgress);
    void cancel();

    struct Private;

private:
    std::unique_ptr<Private> d;
};

}  // namespace quillory
