#include "NativeProtocol.h"

#include <array>
#include <utility>

namespace quillory::protocol {

using namespace Qt::StringLiterals;

namespace {

const std::array<std::pair<CapturePhase, QString>, 10> &phaseNames() {
    static const std::array<std::pair<CapturePhase, QString>, 10> names{{
        {CapturePhase::idle, u"idle"_s},
        {CapturePhase::recording, u"recording"_s},
        {CapturePhase::transcribing, u"transcribing"_s},
        {CapturePhase::cleaning, u"cleaning"_s},
        {CapturePhase::choosing, u"choosing"_s},
        {CapturePhase::processing, u"processing"_s},
        {CapturePhase::complete, u"complete"_s},
        {CapturePhase::noSpeech, u"noSpeech"_s},
        {CapturePhase::permissionRequired, u"permissionRequired"_s},
        {CapturePhase::error, u"error"_s},
    }};
    return names;
}

std::optional<QString> textAt(const ValueMap &map, const QString &key) { return valueAt(map, key).toText(); }
std::optional<bool> boolAt(const ValueMap &map, const QString &key) { return valueAt(map, key).toBool(); }
std::optional<ValueMap> mapAt(const ValueMap &map, const QString &key) {
    const ValueMap *value = valueAt(map, key).toMap();
    return value ? std::optional(*value) : std::nullopt;
}

template <typename T>
void putIfSet(ValueMap &map, const QString &key, const std::optional<T> &value) {
    if (value) map.emplace(key, Value(*value));
}

Value optionalValue(const std::optional<qint64> &value) { return value ? Value(*value) : Value(); }
Value optionalValue(const std::optional<double> &value) { return value ? Value(*value) : Value(); }

}  // namespace

QString capturePhaseName(CapturePhase phase) {
    for (const auto &[candidate, name] : phaseNames()) {
        if (candidate == phase) return name;
    }
    return {};
}

std::optional<CapturePhase> capturePhaseFromName(const QString &name) {
    for (const auto &[phase, candidate] : phaseNames()) {
        if (candidate == name) return phase;
    }
    return std::nullopt;
}

ConfigureArguments ConfigureArguments::fromMap(const ValueMap &map) {
    return {
        .styleId = textAt(map, key::styleId),
        .styleName = textAt(map, key::styleName),
        .prompt = textAt(map, key::prompt),
        .requireOnDeviceSpeech = boolAt(map, key::requireOnDeviceSpeech),
        .automaticallyPaste = boolAt(map, key::automaticallyPaste),
        .cleanupModelId = textAt(map, key::cleanupModelId),
        .cleanupModelName = textAt(map, key::cleanupModelName),
        .transcriptionModelId = textAt(map, key::transcriptionModelId),
        .transcriptionLanguage = textAt(map, key::transcriptionLanguage),
        .dictationShortcut = mapAt(map, key::dictationShortcut),
        .noteShortcut = mapAt(map, key::noteShortcut),
    };
}

ValueMap ConfigureArguments::toMap() const {
    ValueMap map;
    putIfSet(map, key::styleId, styleId);
    putIfSet(map, key::styleName, styleName);
    putIfSet(map, key::prompt, prompt);
    putIfSet(map, key::requireOnDeviceSpeech, requireOnDeviceSpeech);
    putIfSet(map, key::automaticallyPaste, automaticallyPaste);
    putIfSet(map, key::cleanupModelId, cleanupModelId);
    putIfSet(map, key::cleanupModelName, cleanupModelName);
    putIfSet(map, key::transcriptionModelId, transcriptionModelId);
    putIfSet(map, key::transcriptionLanguage, transcriptionLanguage);
    putIfSet(map, key::dictationShortcut, dictationShortcut);
    putIfSet(map, key::noteShortcut, noteShortcut);
    return map;
}

ValueMap LocalCleanupRequest::toMap() const {
    return {{key::transcript, transcript},
            {key::modelId, modelId},
            {key::modelName, modelName},
            {key::styleId, styleId},
            {key::styleName, styleName}};
}

ValueMap LocalTranscriptionRequest::toMap() const {
    return {{key::audioPath, audioPath}, {key::modelId, modelId}};
}

ValueMap LocalWorkReply::failure(const QString &error) {
    return {{key::success, false}, {key::error, error}};
}

ValueMap LocalWorkReply::transcribed(const QString &text) {
    return {{key::success, true}, {key::text, text}};
}

ValueMap LocalWorkReply::cleaned(const QString &text, const QString &modelId, const QString &modelName,
                                 std::optional<qint64> totalTokens, std::optional<double> tokensPerSecond) {
    return {
        {key::success, true},
        {key::text, text},
        {key::modelId, modelId},
        {key::modelName, modelName},
        {key::totalTokens, optionalValue(totalTokens)},
        {key::tokensPerSecond, optionalValue(tokensPerSecond)},
    };
}

}  // namespace quillory::protocol
