#include "AppConfig.h"

#include <QFile>

namespace quillory {

using nlohmann::json;

AppConfig AppConfig::load(const QString &assetPath) {
    QFile asset(assetPath);
    if (!asset.open(QIODevice::ReadOnly)) return AppConfig();
    const QByteArray bytes = asset.readAll();
    const json document = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return AppConfig();
    return fromJson(document);
}

AppConfig AppConfig::fromJson(const json &document) {
    AppConfig config;
    if (!document.is_object()) return config;
    const auto transcription = document.find("transcription");
    if (transcription == document.end() || !transcription->is_object()) return config;

    const auto defaultModelId = transcription->find("defaultModelId");
    if (defaultModelId != transcription->end() && defaultModelId->is_string()) {
        const QString trimmed = QString::fromStdString(defaultModelId->get<std::string>()).trimmed();
        if (!trimmed.isEmpty()) config.defaultModelId = trimmed;
    }
    auto isTrue = [&transcription](const char *key) {
        const auto member = transcription->find(key);
        return member != transcription->end() && member->is_boolean() && member->get<bool>();
    };
    config.showWhisperModelInSettings = isTrue("showWhisperModelInSettings");
    config.showWhisperCoreMlEncoderInSettings = isTrue("showWhisperCoreMlEncoderInSettings");
    return config;
}

}  // namespace quillory
