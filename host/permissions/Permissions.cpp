#include "permissions/Permissions.h"

#include "channel/NativeProtocol.h"
#include "platform/AccessibilityTrust.h"
#include "platform/AudioInput.h"
#include "platform/SettingsPages.h"
#include "platform/SpeechRecognizer.h"

namespace quillory::host {

namespace permission = protocol::permission;
using protocol::PermissionStatus;

Permissions::Permissions(AudioInput &audioInput, SpeechRecognition &recognition, AccessibilityTrust &accessibility,
                         SettingsPages &settings)
    : m_audioInput(audioInput), m_recognition(recognition), m_accessibility(accessibility), m_settings(settings) {}

PermissionStatus Permissions::microphoneStatus() {
    return m_audioInput.hasInputDevice() ? PermissionStatus::authorized : PermissionStatus::denied;
}

PermissionStatus Permissions::speechStatus() {
    return m_recognition.isInstalled() ? PermissionStatus::authorized : PermissionStatus::restricted;
}

PermissionStatus Permissions::accessibilityStatus() {
    return m_accessibility.isTrusted() ? PermissionStatus::authorized : PermissionStatus::denied;
}

bool Permissions::requestPermission(const std::optional<QString> &kind) {
    if (kind == permission::microphone) return microphoneStatus() == PermissionStatus::authorized;
    if (kind == permission::speech) return speechStatus() == PermissionStatus::authorized;
    if (kind == permission::accessibility) return accessibilityStatus() == PermissionStatus::authorized;
    return false;
}

void Permissions::openPermissionSettings(const std::optional<QString> &kind) {
    if (kind == permission::appleIntelligence) return;
    const bool sound = kind == permission::microphone || kind == permission::speech;
    m_settings.open(sound ? SettingsPages::Page::Sound : SettingsPages::Page::Keyboard);
}

}  // namespace quillory::host
