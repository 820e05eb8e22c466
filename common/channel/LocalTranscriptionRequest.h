#pragma once

#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory::protocol {

// The argument of "localModelTranscription": the program asks the library to
// transcribe its recording with a local model.
struct LocalTranscriptionRequest {
    QString audioPath;
    // The model the program means; the library refuses any but the selected one.
    std::optional<QString> modelId;

    // A key that is absent or not a text reads as empty (`audioPath`) or unset (`modelId`).
    static LocalTranscriptionRequest fromMap(const ValueMap &map);
    ValueMap toMap() const;

    friend bool operator==(const LocalTranscriptionRequest &, const LocalTranscriptionRequest &) = default;
};

}  // namespace quillory::protocol
