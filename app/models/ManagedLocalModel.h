#pragma once

#include "models/LocalModelDescriptor.h"

#include <QString>

#include <algorithm>
#include <optional>

namespace quillory {

// A catalog model with its install state.
struct ManagedLocalModel {
    LocalModelDescriptor descriptor;
    ModelInstallState state = ModelInstallState::notDownloaded;
    qint64 downloadedBytes = 0;
    std::optional<QString> error;

    double progress() const {
        if (descriptor.sizeBytes == 0) return 0.0;
        return std::clamp(double(downloadedBytes) / double(descriptor.sizeBytes), 0.0, 1.0);
    }

    // Every state change clears the error or sets a new one.
    ManagedLocalModel copyWith(ModelInstallState newState, qint64 newDownloadedBytes,
                               std::optional<QString> newError = std::nullopt, bool clearError = false) const {
        ManagedLocalModel copy = *this;
        copy.state = newState;
        copy.downloadedBytes = newDownloadedBytes;
        copy.error = clearError ? std::nullopt : std::move(newError);
        return copy;
    }

    friend bool operator==(const ManagedLocalModel &, const ManagedLocalModel &) = default;
};

}  // namespace quillory
