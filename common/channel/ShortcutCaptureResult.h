#pragma once

#include "channel/ShortcutBinding.h"
#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory::protocol {

// The reply to "captureShortcut" when a shortcut was recorded (a cancelled or
// superseded capture replies null): accepted with the binding's three keys, or
// refused with the reason.
struct ShortcutCaptureResult {
    bool valid = false;
    // With `valid`: the binding, when its three keys convert.
    std::optional<ShortcutBinding> binding;
    // Without `valid`: why the shortcut cannot be used.
    std::optional<QString> message;

    static ShortcutCaptureResult accepted(ShortcutBinding binding) { return {true, std::move(binding), std::nullopt}; }
    static ShortcutCaptureResult refused(QString message) { return {false, std::nullopt, std::move(message)}; }

    // "valid" that is missing or not a boolean reads as false.
    static ShortcutCaptureResult fromMap(const ValueMap &map);
    // "valid", the binding's "keyCode", "modifiers" and "keyLabel", "message": the ones that are set.
    ValueMap toMap() const;

    friend bool operator==(const ShortcutCaptureResult &, const ShortcutCaptureResult &) = default;
};

}  // namespace quillory::protocol
