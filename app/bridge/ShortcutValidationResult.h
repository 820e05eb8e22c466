#pragma once

#include "channel/ShortcutBinding.h"

#include <optional>

namespace quillory {

// The outcome of recording a new shortcut: cancelled, accepted with a binding,
// or refused with a message. Build it with one of the three factories.
struct ShortcutValidationResult {
    bool canceled = false;
    std::optional<ShortcutBinding> binding;
    std::optional<QString> message;

    static ShortcutValidationResult cancelled() { return {true, std::nullopt, std::nullopt}; }
    static ShortcutValidationResult accepted(ShortcutBinding binding) { return {false, std::move(binding), std::nullopt}; }
    static ShortcutValidationResult refused(QString message) { return {false, std::nullopt, std::move(message)}; }
};

}  // namespace quillory
