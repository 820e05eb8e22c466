#pragma once

#include "platform/Platform.h"
#include "support/fakes/FakeAccessibilityTrust.h"
#include "support/fakes/FakeAudioInput.h"
#include "support/fakes/FakeCaptureIndicators.h"
#include "support/fakes/FakeClipboard.h"
#include "support/fakes/FakeDesktopServices.h"
#include "support/fakes/FakeGlobalKeyboard.h"
#include "support/fakes/FakeInputSourceLanguages.h"
#include "support/fakes/FakeParakeetSpeechKit.h"
#include "support/fakes/FakeSettingsPages.h"
#include "support/fakes/FakeSpeechRecognition.h"
#include "support/fakes/FakeSyntheticKeyboard.h"
#include "support/fakes/FakeWorkspace.h"

#include <memory>

namespace quillory::host {

// The whole platform as scriptable fakes: `bundle` owns them and goes to the
// code under test exactly as the program's backends would; the named
// references reach each fake to script it and look at what it was asked.
class FakePlatform {
public:
    Platform bundle;

    FakeAudioInput &audioInput = install<FakeAudioInput>(bundle.audioInput);
    FakeSpeechRecognition &speechRecognition = install<FakeSpeechRecognition>(bundle.speechRecognition);
    FakeInputSourceLanguages &inputSources = install<FakeInputSourceLanguages>(bundle.inputSources);
    FakeGlobalKeyboard &keyboard = install<FakeGlobalKeyboard>(bundle.keyboard);
    FakeWorkspace &workspace = install<FakeWorkspace>(bundle.workspace);
    FakeSyntheticKeyboard &syntheticKeyboard = install<FakeSyntheticKeyboard>(bundle.syntheticKeyboard);
    FakeClipboard &clipboard = install<FakeClipboard>(bundle.clipboard);
    FakeAccessibilityTrust &accessibility = install<FakeAccessibilityTrust>(bundle.accessibility);
    FakeCaptureIndicators &indicators = install<FakeCaptureIndicators>(bundle.indicators);
    FakeSettingsPages &settingsPages = install<FakeSettingsPages>(bundle.settingsPages);
    FakeAudioClipPlayer &player = install<FakeAudioClipPlayer>(bundle.player);
    FakeFileBrowser &fileBrowser = install<FakeFileBrowser>(bundle.fileBrowser);
    FakeParakeetSpeechKit &parakeetKit = install<FakeParakeetSpeechKit>(bundle.parakeetKit);

private:
    template <typename Fake, typename Slot>
    static Fake &install(Slot &slot) {
        auto fake = std::make_unique<Fake>();
        Fake &reference = *fake;
        slot = std::move(fake);
        return reference;
    }
};

}  // namespace quillory::host
