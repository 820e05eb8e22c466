#pragma once

#include "core/LocalModelDescriptor.h"

#include <QList>

namespace quillory {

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
