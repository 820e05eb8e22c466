#pragma once

#include "channel/PermissionStatus.h"

#include <QString>

#include <optional>

namespace quillory::host {

class AccessibilityTrust;
class AudioInput;
class SettingsPages;
class SpeechRecognition;

// The three permissions a capture needs, as this system has them: the
// microphone is there when an input device is, speech when the recognizer's
// model is installed, accessibility when synthetic key events can be posted.
// Nothing is cached: every question asks the system anew.
class Permissions {
public:
    Permissions(AudioInput &audioInput, SpeechRecognition &recognition, AccessibilityTrust &accessibility,
                SettingsPages &settings);

    protocol::PermissionStatus microphoneStatus();     // authorized or denied
    protocol::PermissionStatus speechStatus();         // authorized or restricted
    protocol::PermissionStatus accessibilityStatus();  // authorized or denied

    // Nothing here can be granted by asking: the answer is whether the kind is
    // granted now; false for an unknown kind or none.
    bool requestPermission(const std::optional<QString> &kind);
    // The sound settings for the microphone and speech, the keyboard settings
    // for anything else; "appleIntelligence" has no page here.
    void openPermissionSettings(const std::optional<QString> &kind);

private:
    AudioInput &m_audioInput;
    SpeechRecognition &m_recognition;
    AccessibilityTrust &m_accessibility;
    SettingsPages &m_settings;
};

}  // namespace quillory::host
