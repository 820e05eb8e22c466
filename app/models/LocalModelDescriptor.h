#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quillory {

enum class ModelPurpose { transcription, transcriptionAcceleration, cleanup };

// How an asset is stored once installed, in this order.
enum class ModelAssetType {
    file,                        // one verified file in the model directory
    coreMlCompiledModelArchive,  // a verified ZIP whose one directory is extracted next to the parent model
    externalModelDirectory,      // a directory the host's speech kit downloads and checks itself
};

enum class ModelInstallState { notDownloaded, downloading, verifying, downloaded, error };

QString modelPurposeName(ModelPurpose purpose);
QString modelAssetTypeName(ModelAssetType type);
QString modelInstallStateName(ModelInstallState state);

// One downloadable local model of the catalog.
struct LocalModelDescriptor {
    QString modelId;
    QString displayName;
    QString description;
    QString repository;
    QString filename;
    qint64 sizeBytes = 0;
    QString sha256;  // lowercase hex; empty for the external directory
    QUrl url;
    bool transcriberTuned = false;
    ModelPurpose purpose = ModelPurpose::transcription;
    ModelAssetType assetType = ModelAssetType::file;
    std::optional<QString> parentModelId;  // also names the directory the model lives in
    std::optional<QString> installedName;  // the directory an archive extracts to
    std::optional<qint64> headroomBytes;   // free space demanded beyond the missing bytes

    friend bool operator==(const LocalModelDescriptor &, const LocalModelDescriptor &) = default;
};

}  // namespace quillory
