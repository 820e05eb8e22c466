#pragma once

#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory::protocol {

// The reply to "localModelTranscription". The request never fails on the
// channel: a failure is a reply too, with the failure's text.
struct LocalTranscriptionReply {
    // The transcript; set exactly when the work succeeded.
    std::optional<QString> text;
    // Why it failed, when the library said.
    std::optional<QString> error;

    static LocalTranscriptionReply transcribed(QString text) { return {.text = std::move(text)}; }
    static LocalTranscriptionReply failed(QString error) { return {.error = std::move(error)}; }
    bool succeeded() const { return text.has_value(); }

    // A success only when "success" is true and "text" is a text.
    static LocalTranscriptionReply fromMap(const ValueMap &map);
    // "success" true with "text", or "success" false with "error".
    ValueMap toMap() const;

    friend bool operator==(const LocalTranscriptionReply &, const LocalTranscriptionReply &) = default;
};

}  // namespace quillory::protocol
