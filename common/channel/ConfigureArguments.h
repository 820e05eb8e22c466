#pragma once

#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory::protocol {

// The argument of "configure". The library sends every key; the program takes
// each key on its own, so a key that is absent or of another type reads as unset.
struct ConfigureArguments {
    std::optional<QString> styleId;
    std::optional<QString> styleName;
    std::optional<QString> prompt;
    std::optional<bool> requireOnDeviceSpeech;
    std::optional<bool> automaticallyPaste;
    std::optional<QString> cleanupModelId;
    std::optional<QString> cleanupModelName;
    std::optional<QString> transcriptionModelId;
    std::optional<QString> transcriptionLanguage;
    std::optional<ValueMap> dictationShortcut;  // the shortcut's map form, read by the program's own rule
    std::optional<ValueMap> noteShortcut;

    static ConfigureArguments fromMap(const ValueMap &map);
    // The keys that are set.
    ValueMap toMap() const;

    friend bool operator==(const ConfigureArguments &, const ConfigureArguments &) = default;
};

}  // namespace quillory::protocol
