#include "permissions/Permissions.h"

#include "channel/NativeProtocol.h"
#include "platform/AccessibilityTrust.h"
#include "platform/AudioInput.h"
#include "platform/SettingsPages.h"
#include "platform/SpeechRecognizer.h"

namespace quillory::host {

using namespace Qt::StringLiterals;
namespace permission = protocol::permission;

namespace {
const QString authorized = u"authorized"_s;
}

Permissions::Permissions(AudioInput &audioInput, SpeechRecognition &recognition, AccessibilityTrust &accessibility,
                         SettingsPages &settings)
    : m_audioInput(audioInput), m_recognition(recognition), m_accessibility(accessibility), m_settings(settings) {}

QString Permissions::microphoneStatus() { return m_audioInput.hasInputDevice() ? authorized : u"denied"_s; }

QString Permissions::speechStatus() { return m_recognition.isInstalled() ? authorized : u"restricted"_s; }

QString Permissions::accessibilityStatus() { return m_accessibility.isTrusted() ? authorized : u"denied"_s; }

bool Permissions::requestPermission(const std::optional<QString> &kind) {
    if (kind == permission::microphone) return microphoneStatus() == authorized;
    if (kind == permission::speech) return speechStatus() == authorized;
    if (kind == permission::accessibility) return accessibilityStatus() == authorized;
    return false;
}

void Permissions::openPermissionSettings(const std::optional<QString> &kind) {
    if (kind == permission::appleIntelligence) return;
    const bool sound = kind == permission::microphone || kind == permission::speech;
    m_settings.open(sound ? SettingsPages::Page::Sound : SettingsPages::Page::Keyboard);
}

}  // namespace quillory::host
