#pragma once

#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory::protocol {

// The argument of "transcribeWithParakeet": the library asks the program to
// transcribe a recording with the Parakeet model in a folder.
struct TranscribeWithParakeetArguments {
    // The program answers "missing_path" without both paths.
    std::optional<QString> modelPath;
    std::optional<QString> audioPath;
    // "en", "zh" or "auto"; a missing or non-text "language" reads as "auto".
    QString language = QStringLiteral("auto");

    // A path that is absent or not a text reads as unset.
    static TranscribeWithParakeetArguments fromMap(const ValueMap &map);
    ValueMap toMap() const;

    friend bool operator==(const TranscribeWithParakeetArguments &, const TranscribeWithParakeetArguments &) = default;
};

}  // namespace quillory::protocol
