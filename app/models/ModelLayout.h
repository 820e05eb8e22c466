#pragma once

#include "models/LocalModelDescriptor.h"

#include <QString>

namespace quillory {

// Where every model's files live under <support>/Models. It only composes
// paths; it never looks at the disk.
//   Models/<model or parent id>/<file>              an installed file asset
//   Models/<model or parent id>/install.json        its install metadata
//   Models/<parent id>/<installed name>/            an extracted archive asset
//   Models/<parent id>/<id>.install.json            its install metadata
//   Models/.downloads/<id>.gguf.part                a partial download
//   Models/.downloads/<id>.resume.json              its resume metadata
//   Models/.downloads/<id>.lock                     locked by the process downloading <id>
//   Models/.downloads/<id>.extracting/              scratch space while extracting
//   Models/.downloads/queue.json                    the download queue
//   Models/.downloads/queue.json.lock               locked while queue.json is read or changed
class ModelLayout {
public:
    explicit ModelLayout(QString modelsDirectory) : m_modelsDirectory(std::move(modelsDirectory)) {}

    QString modelsDirectory() const { return m_modelsDirectory; }
    QString downloadsDirectory() const;
    QString queueFile() const;

    // The directory a model lives in: its own, or its parent model's.
    QString modelDirectory(const LocalModelDescriptor &descriptor) const;
    QString modelFile(const LocalModelDescriptor &descriptor) const;
    // The extracted directory of an archive asset.
    QString installedDirectory(const LocalModelDescriptor &descriptor) const;
    QString installMetadataFile(const LocalModelDescriptor &descriptor) const;
    QString resumeMetadataFile(const LocalModelDescriptor &descriptor) const;
    QString partialFile(const LocalModelDescriptor &descriptor) const;
    QString extractionDirectory(const LocalModelDescriptor &descriptor) const;
    // Held (FileLock) for the whole life of a download, so that no other
    // process downloads or removes the same model meanwhile.
    QString downloadLockFile(const LocalModelDescriptor &descriptor) const;

private:
    QString m_modelsDirectory;
};

}  // namespace quillory
