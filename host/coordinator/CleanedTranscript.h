#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quillory::host {

// The outcome of one cleanup: the text, whether a model produced it (and
// which), a note for the user, and token statistics where the model gave them.
struct CleanedTranscript {
    QString text;
    bool usedModel = false;
    std::optional<QString> cleanupModelId;
    std::optional<QString> cleanupModelName;
    QString note;
    std::optional<qint64> totalTokens;
    std::optional<double> tokensPerSecond;
};

}  // namespace quillory::host
