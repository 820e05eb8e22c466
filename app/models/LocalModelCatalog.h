#pragma once

#include "channel/NativeProtocol.h"
#include "models/LocalModelDescriptor.h"

#include <QList>
#include <QString>

namespace quillory {

// The ids of the catalog's models.
inline const QString kGeneralCleanupModelId = QStringLiteral("qwen35-2b-general");
inline const QString kWhisperModelId = QStringLiteral("whisper-large-v3-turbo-q5");
inline const QString kWhisperEncoderModelId = QStringLiteral("whisper-large-v3-turbo-coreml-encoder");
inline const QString kParakeetModelId = protocol::id::parakeetModel;

// The compiled-in list of downloadable models, in display order.
const QList<LocalModelDescriptor> &localModelCatalog();
// The catalog entry with exactly that id, or null.
const LocalModelDescriptor *findCatalogModel(const QString &modelId);

// Scheme and host of the model-hosting service: https://huggingface.co, or the
// HF_ENDPOINT environment variable (mirrors, local test servers).
QString modelHostingEndpoint();
// <endpoint>/<repository>/resolve/main/<filename>?download=true
QUrl modelDownloadUrl(const QString &repository, const QString &filename);

}  // namespace quillory
