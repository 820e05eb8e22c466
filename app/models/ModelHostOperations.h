#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quillory {

// What the platform offers the model store; an unset operation means it does not.
struct ModelHostOperations {
    using ProgressCallback = std::function<void(double fraction)>;

    // Free bytes on the volume holding `path`; nothing when unknown.
    std::function<QCoro::Task<std::optional<qint64>>(QString path)> availableStorage;
    // Fetches an external model directory (the program's own speech kit).
    std::function<QCoro::Task<>(QString modelId, QString directory, ProgressCallback onProgress)> downloadExternal;
    std::function<QCoro::Task<bool>(QString modelId, QString directory)> isExternalInstalled;
    std::function<QCoro::Task<>(QString modelId)> cancelExternalDownload;
};

}  // namespace quillory
