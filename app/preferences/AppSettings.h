#pragma once

#include "channel/NativeProtocol.h"
#include "channel/ShortcutBinding.h"

#include <QString>

#include <optional>

namespace quillory {

// The user's settings. Every field is always set (cleanupModelId may be empty).
struct AppSettings {
    bool requireOnDeviceSpeech = true;
    bool automaticallyPaste = true;
    bool keepAudio = true;
    QString selectedStyleId = protocol::id::defaultStyle;
    QString cleanupModelId;  // a catalog model; empty for none
    QString transcriptionModelId = protocol::id::systemSpeechModel;
    QString transcriptionLanguage = QStringLiteral("en");  // "en", "zh" or "auto"
    ShortcutBinding dictationShortcut = ShortcutBinding::defaultDictation();
    ShortcutBinding noteShortcut = ShortcutBinding::defaultNote();

    // The fields to change; absent ones keep their value.
    // Use as `settings.copyWith({.keepAudio = false})`.
    struct Changes {
        std::optional<bool> requireOnDeviceSpeech;
        std::optional<bool> automaticallyPaste;
        std::optional<bool> keepAudio;
        std::optional<QString> selectedStyleId;
        std::optional<QString> cleanupModelId;
        std::optional<QString> transcriptionModelId;
        std::optional<QString> transcriptionLanguage;
        std::optional<ShortcutBinding> dictationShortcut;
        std::optional<ShortcutBinding> noteShortcut;
    };

    AppSettings copyWith(const Changes &changes) const;
};

}  // namespace quillory
