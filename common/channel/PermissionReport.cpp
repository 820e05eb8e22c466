#include "PermissionReport.h"

#include "channel/NativeProtocol.h"

namespace quillory::protocol {

namespace {

PermissionStatus statusAt(const ValueMap &map, const QString &name) {
    const auto text = valueAt(map, name).toText();
    return text ? permissionStatusFromName(*text) : PermissionStatus::unknown;
}

}  // namespace

PermissionReport PermissionReport::fromMap(const ValueMap &map) {
    PermissionReport report;
    report.microphone = statusAt(map, key::microphone);
    report.speech = statusAt(map, key::speech);
    report.accessibility = statusAt(map, key::accessibility);
    report.foundationModel = valueAt(map, key::foundationModel).toText().value_or(report.foundationModel);
    report.onDeviceSpeech = valueAt(map, key::onDeviceSpeech).toBool().value_or(false);
    report.dictationShortcut = valueAt(map, key::dictationShortcut).toText();
    report.noteShortcut = valueAt(map, key::noteShortcut).toText();
    return report;
}

ValueMap PermissionReport::toMap() const {
    ValueMap map{
        {key::microphone, permissionStatusName(microphone)},
        {key::speech, permissionStatusName(speech)},
        {key::accessibility, permissionStatusName(accessibility)},
        {key::foundationModel, foundationModel},
        {key::onDeviceSpeech, onDeviceSpeech},
    };
    putIfSet(map, key::dictationShortcut, dictationShortcut);
    putIfSet(map, key::noteShortcut, noteShortcut);
    return map;
}

}  // namespace quillory::protocol
