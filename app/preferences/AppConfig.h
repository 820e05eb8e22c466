#pragma once

#include "channel/NativeProtocol.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace quillory {

// Read-only configuration shipped inside the library as "assets/app_settings.json".
struct AppConfig {
    QString defaultModelId = protocol::id::systemSpeechModel;
    bool showWhisperModelInSettings = false;
    bool showWhisperCoreMlEncoderInSettings = false;

    static constexpr const char *kAssetPath = ":/assets/app_settings.json";

    // The configuration in the asset; the defaults whenever the asset is missing
    // or not the expected JSON. Never fails.
    static AppConfig load(const QString &assetPath = QString::fromLatin1(kAssetPath));
    // The configuration described by a decoded JSON document.
    static AppConfig fromJson(const nlohmann::json &json);

    friend bool operator==(const AppConfig &, const AppConfig &) = default;
};

}  // namespace quillory
