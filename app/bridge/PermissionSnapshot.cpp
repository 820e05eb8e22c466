#include "PermissionSnapshot.h"

namespace quillory {

using namespace Qt::StringLiterals;

PermissionSnapshot PermissionSnapshot::initial() {
    PermissionSnapshot snapshot;
    snapshot.microphone = u"notDetermined"_s;
    snapshot.speech = u"notDetermined"_s;
    snapshot.accessibility = u"denied"_s;
    return snapshot;
}

PermissionSnapshot PermissionSnapshot::fromMap(const ValueMap &map) {
    PermissionSnapshot snapshot;
    auto text = [&map](const QString &key, const QString &fallback) {
        return valueAt(map, key).toText().value_or(fallback);
    };
    snapshot.microphone = text(u"microphone"_s, snapshot.microphone);
    snapshot.speech = text(u"speech"_s, snapshot.speech);
    snapshot.accessibility = text(u"accessibility"_s, snapshot.accessibility);
    snapshot.foundationModel = text(u"foundationModel"_s, snapshot.foundationModel);
    snapshot.onDeviceSpeech = valueAt(map, u"onDeviceSpeech"_s).toBool().value_or(false);
    return snapshot;
}

}  // namespace quillory
