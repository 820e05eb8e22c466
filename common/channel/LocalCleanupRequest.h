#pragma once

#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory::protocol {

// The argument of "localModelCleanup": the program asks the library to clean a
// transcript with a local model, in a style.
struct LocalCleanupRequest {
    QString transcript;
    // The model the program means; the library refuses any but the selected one.
    std::optional<QString> modelId;
    QString modelName;
    // The style to clean in; the library takes the selected one without it.
    std::optional<QString> styleId;
    QString styleName;

    // A key that is absent or not a text reads as empty, or unset for `modelId` and `styleId`.
    static LocalCleanupRequest fromMap(const ValueMap &map);
    ValueMap toMap() const;

    friend bool operator==(const LocalCleanupRequest &, const LocalCleanupRequest &) = default;
};

}  // namespace quillory::protocol
