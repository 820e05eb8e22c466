#include "PermissionSnapshot.h"

namespace quillory {

PermissionSnapshot PermissionSnapshot::initial() {
    PermissionSnapshot snapshot;
    snapshot.microphone = Status::notDetermined;
    snapshot.speech = Status::notDetermined;
    snapshot.accessibility = Status::denied;
    return snapshot;
}

PermissionSnapshot PermissionSnapshot::from(const protocol::PermissionReport &report) {
    return {
        .microphone = report.microphone,
        .speech = report.speech,
        .accessibility = report.accessibility,
        .foundationModel = report.foundationModel,
        .onDeviceSpeech = report.onDeviceSpeech,
    };
}

}  // namespace quillory
