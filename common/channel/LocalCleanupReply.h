#pragma once

#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory::protocol {

// The reply to "localModelCleanup". The request never fails on the channel: a
// failure is a reply too, with the failure's text.
struct LocalCleanupReply {
    // The cleaned text; set exactly when the work succeeded.
    std::optional<QString> text;
    // Why it failed, when the library said.
    std::optional<QString> error;
    // The model that cleaned the text, and its statistics when known.
    std::optional<QString> modelId;
    std::optional<QString> modelName;
    std::optional<qint64> totalTokens;
    std::optional<double> tokensPerSecond;

    static LocalCleanupReply cleaned(QString text, QString modelId, QString modelName,
                                     std::optional<qint64> totalTokens, std::optional<double> tokensPerSecond);
    static LocalCleanupReply failed(QString error) { return {.error = std::move(error)}; }
    bool succeeded() const { return text.has_value(); }

    // A success only when "success" is true and "text" is a text; the model's
    // id and name when they are texts, "totalTokens" when it is an integer and
    // "tokensPerSecond" when it is a real, as the library sends them.
    static LocalCleanupReply fromMap(const ValueMap &map);
    // A success has "success" true, "text", "modelId", "modelName", and
    // "totalTokens" and "tokensPerSecond" (null when unknown); a failure has
    // "success" false and "error".
    ValueMap toMap() const;

    friend bool operator==(const LocalCleanupReply &, const LocalCleanupReply &) = default;
};

}  // namespace quillory::protocol
