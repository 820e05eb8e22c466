/*
 * Chooses the concrete backend for each service of the host on an X11 session and hands them over
 * as one `Platform` value. X11-specific classes are combined here with ones from the general
 * Linux, PulseAudio, PocketSphinx and whisper.cpp folders.
 */
#include "platform/x11/X11Platform.h"

#include "indicators/PanelCaptureIndicators.h"
#include "platform/linux/DesktopSettingsPages.h"
#include "platform/linux/FreedesktopFileBrowser.h"
#include "platform/linux/QtAudioClipPlayer.h"
#include "platform/linux/QtClipboard.h"
#include "platform/pocketsphinx/PocketSphinxRecognition.h"
#include "platform/pulseaudio/PulseAudioInput.h"
#include "platform/whispercpp/WhisperParakeetSpeechKit.h"
#include "platform/x11/EwmhWorkspace.h"
#include "platform/x11/X11GlobalKeyboard.h"
#include "platform/x11/XTestAccessibilityTrust.h"
#include "platform/x11/XTestKeyboard.h"
#include "platform/x11/XkbInputSourceLanguages.h"

namespace quillory::host {

Platform makeX11Platform(const HostedFile &parakeetFile) {
    // Designated initializers must follow the order in which `Platform` declares its members, so a
    // new backend goes in at its declared place. The unique pointers make the caller the sole
    // owner of those backends; the speech kit is a shared pointer, so others can hold it too.
    return Platform{
        .audioInput = std::make_unique<PulseAudioInput>(),
        .speechRecognition = std::make_unique<PocketSphinxRecognition>(),
        .inputSources = std::make_unique<XkbInputSourceLanguages>(),
        .keyboard = std::make_unique<X11GlobalKeyboard>(),
        .workspace = std::make_unique<EwmhWorkspace>(),
        .syntheticKeyboard = std::make_unique<XTestKeyboard>(),
        .clipboard = std::make_unique<QtClipboard>(),
        .accessibility = std::make_unique<XTestAccessibilityTrust>(),
        .indicators = std::make_unique<PanelCaptureIndicators>(),
        .settingsPages = std::make_unique<DesktopSettingsPages>(),
        .player = std::make_unique<QtAudioClipPlayer>(),
        .fileBrowser = std::make_unique<FreedesktopFileBrowser>(),
        .parakeetKit = std::make_shared<WhisperParakeetSpeechKit>(parakeetFile),
    };
}

}  // namespace quillory::host
