#pragma once

#include "keys/GlobalKeyboard.h"
#include "platform/AccessibilityTrust.h"
#include "platform/AudioClipPlayer.h"
#include "platform/AudioInput.h"
#include "platform/CaptureIndicators.h"
#include "platform/Clipboard.h"
#include "platform/FileBrowser.h"
#include "platform/InputSourceLanguages.h"
#include "platform/ParakeetSpeechKit.h"
#include "platform/SettingsPages.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SyntheticKeyboard.h"
#include "platform/Workspace.h"

#include <memory>

namespace quillory::host {

// Every platform facility the program uses, one backend each: the set for one
// kind of desktop session (made by its factory, such as `makeX11Platform`), or
// the tests' fakes. The desktop program and the tests each receive the whole
// set and own it; the code above sees the interfaces only.
struct Platform {
    std::unique_ptr<AudioInput> audioInput;
    std::unique_ptr<SpeechRecognition> speechRecognition;
    std::unique_ptr<InputSourceLanguages> inputSources;
    std::unique_ptr<GlobalKeyboard> keyboard;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<SyntheticKeyboard> syntheticKeyboard;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<AccessibilityTrust> accessibility;
    std::unique_ptr<CaptureIndicators> indicators;
    std::unique_ptr<SettingsPages> settingsPages;
    std::unique_ptr<AudioClipPlayer> player;
    std::unique_ptr<FileBrowser> fileBrowser;
    // Shared: the Parakeet service keeps it for operations still running when the service goes.
    std::shared_ptr<ParakeetSpeechKit> parakeetKit;
};

}  // namespace quillory::host
