#include "CoordinatorFixture.h"

#include "channel/Errors.h"
#include "support/CaseName.h"

#include <QStorageInfo>

namespace quillory::host::fixtures {
namespace {

namespace key = protocol::key;
namespace method = protocol::method;

using CoordinatorTest = CoordinatorFixture;

// ------------------------------------------------------------ permissions

struct PermissionCase {
    std::string name;
    bool speechInstalled = true;
    bool microphone = true;
    bool accessibilityTrusted = true;
    QString transcriptionModel = u"apple-speech"_s;
    CaptureKind mode = CaptureKind::dictation;
    bool automaticallyPaste = true;
    std::optional<QString> refusal;  // nothing: the recording starts
};

class PermissionCheckTest : public CoordinatorFixture, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionCheckTest, AMissingPermissionRefusesTheStartWithOneEventAndNoStateChange) {
    const PermissionCase &row = GetParam();
    recognition.installed = row.speechInstalled;
    input.deviceExists = row.microphone;
    accessibility.trusted = row.accessibilityTrusted;
    configure({{key::transcriptionModelId, Value(row.transcriptionModel)},
               {key::automaticallyPaste, Value(row.automaticallyPaste)}});

    const bool started = coordinator.startRecording(row.mode, false);
    waitForEvents(1);

    if (row.refusal) {
        EXPECT_FALSE(started);
        ASSERT_EQ(phases(), QStringList{u"permissionRequired"_s});
        const ValueMap event = events().front();
        EXPECT_EQ(text(event, key::message), *row.refusal);
        EXPECT_EQ(event.at(key::recordingActive).toBool(), false);
        EXPECT_FALSE(event.contains(key::transcript));
        EXPECT_FALSE(coordinator.isRecording());
        EXPECT_FALSE(indicators.recording.visible);
        EXPECT_TRUE(recordingStates.empty());
        EXPECT_EQ(input.starts, 0);
    } else {
        EXPECT_TRUE(started);
        EXPECT_EQ(phases(), QStringList{u"recording"_s});
        EXPECT_TRUE(coordinator.isRecording());
        EXPECT_EQ(recordingStates, std::vector<bool>{true});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PermissionCheckTest,
    ::testing::Values(
        PermissionCase{.name = "SpeechMissingForTheSystemRecognizer", .speechInstalled = false,
                       .refusal = u"PocketSphinx's English model is missing. Install the Debian package "
                                  u"pocketsphinx-en-us, or download Parakeet in Settings."_s},
        PermissionCase{.name = "SpeechNotCheckedForALocalModel", .speechInstalled = false,
                       .transcriptionModel = u"whisper-large-v3-turbo-q5"_s},
        PermissionCase{.name = "MicrophoneMissing", .microphone = false,
                       .refusal = u"No microphone was found. Connect one, or choose it as the input in the sound "
                                  u"settings."_s},
        PermissionCase{.name = "SpeechIsCheckedBeforeTheMicrophone", .speechInstalled = false, .microphone = false,
                       .refusal = u"PocketSphinx's English model is missing. Install the Debian package "
                                  u"pocketsphinx-en-us, or download Parakeet in Settings."_s},
        PermissionCase{.name = "AccessibilityMissingForAPastedDictation", .accessibilityTrusted = false,
                       .refusal = u"Typing into other apps needs XTest, which this display does not offer. Turn off "
                                  u"automatic insertion in Settings to keep the text on the clipboard."_s},
        PermissionCase{.name = "AccessibilityNotNeededForANote", .accessibilityTrusted = false, .mode = CaptureKind::note},
        PermissionCase{.name = "AccessibilityNotNeededWithoutAutomaticPaste", .accessibilityTrusted = false,
                       .automaticallyPaste = false}),
    quillory::test::CaseName());

// -------------------------------------------------------- the state machine

TEST_F(CoordinatorTest, AToggledDictationReportsItsStartPartialsAndStop) {
    coordinator.toggle(CaptureKind::dictation);
    EXPECT_TRUE(indicators.recording.visible);
    EXPECT_EQ(indicators.recording.title, u"Listening"_s);
    EXPECT_EQ(indicators.recording.detail, u"Esc to cancel"_s);
    recognition.requests.back()->answer(u"hello there"_s, false);
    waitForEvents(2);
    coordinator.toggle(CaptureKind::dictation);
    coordinator.toggle(CaptureKind::dictation);  // stopping: ignored
    EXPECT_EQ(indicators.recording.title, u"Polishing"_s);
    EXPECT_EQ(indicators.recording.detail, u"Please wait"_s);
    recognition.requests.back()->answer(u"hello there"_s, false);  // after the stop: not forwarded
    quillory::test::processEvents();

    const auto all = events();
    ASSERT_EQ(phases(), (QStringList{u"recording"_s, u"recording"_s, u"transcribing"_s}));
    EXPECT_EQ(text(all[0], key::message), u"Listening… Use the Stop button to finish or press Esc to cancel."_s);
    EXPECT_EQ(text(all[0], key::transcript), QString());
    EXPECT_EQ(all[0].at(key::heldShortcut).toBool(), false);
    EXPECT_EQ(text(all[0], key::mode), u"dictation"_s);
    EXPECT_EQ(all[0].at(key::recordingActive).toBool(), true);
    EXPECT_EQ(text(all[1], key::transcript), u"hello there"_s);
    EXPECT_FALSE(all[1].contains(key::message));
    EXPECT_FALSE(all[1].contains(key::heldShortcut));
    EXPECT_EQ(text(all[2], key::message), u"Finishing the PocketSphinx transcript…"_s);
    EXPECT_EQ(all[2].at(key::recordingActive).toBool(), false);
    EXPECT_EQ(recordingStates, (std::vector<bool>{true, false}));
}

TEST_F(CoordinatorTest, StartMessagesFollowTheModeAndTheHeldShortcut) {
    struct Row {
        CaptureKind mode;
        bool held;
        QString message;
        QString title;
        QString detail;
    };
    const Row rows[] = {
        {CaptureKind::dictation, true, u"Listening… Release Left Ctrl to finish or press Esc to cancel."_s,
         u"Listening"_s, u"Esc to cancel"_s},
        {CaptureKind::note, true, u"Recording a voice note… Release Ctrl+Shift+X to finish."_s, u"Recording note"_s,
         u"Release Ctrl+Shift+X to finish"_s},
        {CaptureKind::note, false, u"Recording a voice note… Use the Stop button to finish."_s, u"Recording note"_s,
         u"Use Stop to finish"_s},
    };
    qsizetype count = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        ASSERT_TRUE(coordinator.startRecording(row.mode, row.held));
        waitForEvents(++count);
        ASSERT_EQ(phases().size(), count);
        EXPECT_EQ(text(events().back(), key::message), row.message);
        EXPECT_EQ(indicators.recording.title, row.title);
        EXPECT_EQ(indicators.recording.detail, row.detail);
        quillory::test::expectLinuxWording({row.title, row.detail}, "the indicator");
        coordinator.prepareForTermination([] {});
    }
}

TEST_F(CoordinatorTest, AHeldShortcutStopsOnlyOnItsOwnRelease) {
    coordinator.handleHotKey({HotKeyAction::dictation, true});
    ASSERT_TRUE(coordinator.isRecording());
    coordinator.handleHotKey({HotKeyAction::note, true});    // ignored
    coordinator.handleHotKey({HotKeyAction::note, false});   // ignored
    EXPECT_TRUE(coordinator.isRecording());
    coordinator.handleHotKey({HotKeyAction::dictation, false});
    EXPECT_FALSE(coordinator.isRecording());
    EXPECT_TRUE(coordinator.isProcessing());
    waitForEvents(2);
    EXPECT_EQ(phases(), (QStringList{u"recording"_s, u"transcribing"_s}));
}

TEST_F(CoordinatorTest, WhileProcessingAToggleReportsProcessingOnceAndAHeldShortcutIsIgnored) {
    configure({{key::transcriptionModelId, Value(u"whisper-large-v3-turbo-q5"_s)}});
    library.hold(method::localModelTranscription);
    coordinator.toggle(CaptureKind::dictation);
    coordinator.toggle(CaptureKind::dictation);
    waitForPhase(u"transcribing"_s);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return !library.callsOf(method::localModelTranscription).isEmpty(); }));
    const qsizetype before = events().size();

    coordinator.toggle(CaptureKind::dictation);
    coordinator.handleHotKey({HotKeyAction::dictation, true});
    call(method::stopRecording);
    call(method::cancelRecording);
    quillory::test::processEvents();

    const auto all = events();
    ASSERT_EQ(all.size(), size_t(before) + 1);
    EXPECT_EQ(text(all.back(), key::phase), u"processing"_s);
    EXPECT_EQ(text(all.back(), key::message), u"Quillory is still polishing the previous recording."_s);
    EXPECT_FALSE(all.back().contains(key::transcript));
    EXPECT_FALSE(coordinator.isRecording());
    library.release(method::localModelTranscription);
}

TEST_F(CoordinatorTest, EscapeCancelsADictationDeletesItsAudioAndNothingFollows) {
    coordinator.handleHotKey({HotKeyAction::dictation, true});
    input.feed(std::vector<qint16>(1'600, 7));
    ASSERT_EQ(recordings().size(), 1);
    keyboard.press(HotKeyAction::escapeWhileRecording);  // through the hot-key manager's grab
    const ValueMap idle = waitForPhase(u"idle"_s);
    EXPECT_EQ(text(idle, key::message), u"Dictation canceled."_s);
    EXPECT_EQ(text(idle, key::transcript), QString());
    EXPECT_FALSE(coordinator.isRecording());
    EXPECT_FALSE(coordinator.isProcessing());
    EXPECT_FALSE(indicators.recording.visible);
    EXPECT_TRUE(recordings().isEmpty());
    coordinator.handleHotKey({HotKeyAction::dictation, false});  // the late release stops nothing
    quillory::test::processEvents();
    EXPECT_EQ(phases(), (QStringList{u"recording"_s, u"idle"_s}));
}

TEST_F(CoordinatorTest, ANoteCannotBeCancelled) {
    coordinator.toggle(CaptureKind::note);
    coordinator.handleHotKey({HotKeyAction::escapeWhileRecording, true});
    call(method::cancelRecording);
    EXPECT_TRUE(coordinator.isRecording());
    EXPECT_EQ(phases(), QStringList{u"recording"_s});
}

// A modifier-only shortcut held while another key goes down was the start of a
// chord (Ctrl+Home), however long it was held: the capture it started goes,
// audio and all, and nothing is typed.
struct ChordCase {
    std::string name;
    ShortcutBinding note;  // with Left ⌘ for dictation
    quint16 heldKey;
    quint64 heldFlag;
    bool chordKeyIsAModifier;  // Shift joins the held key, else Home goes down
    QString message;
};

class ChordTest : public CoordinatorFixture, public ::testing::WithParamInterface<ChordCase> {};

TEST_P(ChordTest, AKeyPressedWithTheHeldShortcutDiscardsItsCapture) {
    const ChordCase &row = GetParam();
    configure({{key::dictationShortcut, Value(ShortcutBinding::defaultDictation().toMap())},
               {key::noteShortcut, Value(row.note.toMap())}});
    keyboard.modifierChange(row.heldKey, row.heldFlag);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return coordinator.isRecording(); })) << "the held key started nothing";
    input.feed(std::vector<qint16>(1'600, 7));
    ASSERT_EQ(recordings().size(), 1);

    constexpr quint16 home = 115, leftShift = 56;
    if (row.chordKeyIsAModifier) {
        keyboard.modifierChange(leftShift, row.heldFlag | shiftFlag);
    } else {
        keyboard.keyDown(home, row.heldFlag);
    }
    const ValueMap idle = waitForPhase(u"idle"_s);
    EXPECT_EQ(text(idle, key::message), row.message);
    EXPECT_FALSE(coordinator.isRecording());
    EXPECT_FALSE(coordinator.isProcessing());
    EXPECT_FALSE(indicators.recording.visible);
    EXPECT_TRUE(recordings().isEmpty());
    if (row.chordKeyIsAModifier) keyboard.modifierChange(leftShift, row.heldFlag);
    keyboard.modifierChange(row.heldKey, 0);  // the chord's end reports nothing more
    quillory::test::processEvents();
    EXPECT_EQ(phases(), (QStringList{u"recording"_s, u"idle"_s}));
    EXPECT_TRUE(syntheticKeyboard.chords.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChordTest,
    ::testing::Values(ChordCase{"DictationThenAKey", ShortcutBinding::defaultNote(), 55, commandFlag, false,
                                u"Dictation canceled."_s},
                      ChordCase{"DictationThenAnotherModifier", ShortcutBinding::defaultNote(), 55, commandFlag, true,
                                u"Dictation canceled."_s},
                      ChordCase{"NoteThenAKey", ShortcutBinding{61, 0, u"Right ⌥"_s}, 61, optionFlag, false,
                                u"Voice note canceled."_s}),
    quillory::test::CaseName());

TEST_F(CoordinatorTest, TheRecordingLimitStopsAHeldDictationAndItsLaterReleaseChangesNothing) {
    coordinator.handleHotKey({HotKeyAction::dictation, true});
    const ValueMap transcribing = waitForPhase(u"transcribing"_s);
    EXPECT_EQ(text(transcribing, key::message),
              u"The 1-minute recording limit was reached. Finishing the PocketSphinx transcript…"_s);
    EXPECT_FALSE(coordinator.isRecording());
    coordinator.handleHotKey({HotKeyAction::dictation, false});
    recognition.requests.back()->answer(u"limit reached"_s, true);
    waitForPhase(u"complete"_s);
    EXPECT_EQ(phases().count(u"transcribing"_s), 1);
}

TEST_F(CoordinatorTest, TheLimitMessageNamesTheRecordingsOwnModel) {
    configure({{key::transcriptionModelId, Value(u"parakeet-tdt-0.6b-v3-coreml"_s)}});
    library.hold(method::localModelTranscription);
    coordinator.toggle(CaptureKind::note);
    configure({{key::transcriptionModelId, Value(u"apple-speech"_s)}});  // frozen at the start
    EXPECT_EQ(text(waitForPhase(u"transcribing"_s), key::message),
              u"The 1-minute recording limit was reached. Preparing audio for Parakeet…"_s);
    library.release(method::localModelTranscription);
}

TEST_F(CoordinatorTest, ARecorderThatCannotStartReportsItsErrorAndReturnsToIdle) {
    input.failsToStart = true;
    EXPECT_FALSE(coordinator.startRecording(CaptureKind::dictation, false));
    waitForEvents(2);
    ASSERT_EQ(phases(), (QStringList{u"recording"_s, u"error"_s}));
    EXPECT_FALSE(text(events().back(), key::message).isEmpty());
    EXPECT_FALSE(coordinator.isRecording());
    EXPECT_FALSE(indicators.recording.visible);
    EXPECT_EQ(recordingStates, (std::vector<bool>{true, false}));
}

TEST_F(CoordinatorTest, TerminationTearsTheCaptureDownSilentlyAndWaitsForTheLibrary) {
    coordinator.toggle(CaptureKind::dictation);
    input.feed(std::vector<qint16>(800, 1));
    library.hold(method::prepareForTermination);
    bool completed = false;
    coordinator.prepareForTermination([&] { completed = true; });
    EXPECT_FALSE(coordinator.isRecording());
    EXPECT_FALSE(indicators.recording.visible);
    EXPECT_TRUE(recordings().isEmpty());
    ASSERT_TRUE(quillory::test::waitUntil([&] { return !library.callsOf(method::prepareForTermination).isEmpty(); }));
    EXPECT_FALSE(completed);
    library.release(method::prepareForTermination);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return completed; }));
    EXPECT_EQ(phases(), QStringList{u"recording"_s});
    EXPECT_EQ(recordingStates, (std::vector<bool>{true, false}));
}

// -------------------------------------------------------------- the channel

TEST_F(CoordinatorTest, TheStatusMapHasExactlyItsSevenKeys) {
    accessibility.trusted = false;
    input.deviceExists = false;
    const ValueMap status = *call(method::bootstrap).toMap();
    EXPECT_EQ(status.size(), 7u);
    EXPECT_EQ(text(status, key::microphone), u"denied"_s);
    EXPECT_EQ(text(status, key::speech), u"authorized"_s);
    EXPECT_EQ(text(status, key::accessibility), u"denied"_s);
    EXPECT_EQ(text(status, key::foundationModel), u"unsupportedOS"_s);
    EXPECT_EQ(status.at(key::onDeviceSpeech).toBool(), true);
    EXPECT_EQ(text(status, key::dictationShortcut), u"Left Ctrl"_s);
    EXPECT_EQ(text(status, key::noteShortcut), u"Ctrl+Shift+X"_s);
    configure({{key::transcriptionLanguage, Value(u"zh"_s)}});  // no Chinese recognizer here
    EXPECT_EQ(call(method::permissionStatus).toMap()->at(key::onDeviceSpeech).toBool(), false);
}

TEST_F(CoordinatorTest, ConfigureTakesEachKeyOnItsOwnAndTheShortcutsOnlyAsAPair) {
    std::vector<std::pair<QString, QString>> announced;
    QObject::connect(&coordinator, &QuilloryCoordinator::shortcutsChanged, &coordinator,
                     [&](const QString &dictation, const QString &note) { announced.emplace_back(dictation, note); });
    const ValueMap f5{{key::keyCode, Value(96)}, {key::modifiers, Value(0)}, {key::keyLabel, Value(u"F5"_s)}};
    const ValueMap noLabel{{key::keyCode, Value(97)}, {key::modifiers, Value(0)}};
    const ValueMap f6{{key::keyCode, Value(97)}, {key::modifiers, Value(0)}, {key::keyLabel, Value(u"F6"_s)}};

    configure({{key::dictationShortcut, Value(f5)}});  // alone: nothing
    configure({{key::dictationShortcut, Value(f5)}, {key::noteShortcut, Value(noLabel)}});  // one invalid: nothing
    configure({{key::automaticallyPaste, Value(u"yes"_s)}});  // wrong type: unchanged (still true)
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(coordinator.dictationShortcutName(), u"Left Ctrl"_s);

    configure({{key::dictationShortcut, Value(f5)}, {key::noteShortcut, Value(f6)}});
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.front(), std::pair(u"F5"_s, u"F6"_s));
    EXPECT_EQ(coordinator.dictationShortcutName(), u"F5"_s);

    // Automatic paste is still on: without accessibility a dictation is refused.
    accessibility.trusted = false;
    EXPECT_FALSE(coordinator.startRecording(CaptureKind::dictation, false));
}

struct MissingPathCase {
    std::string name;
    QString method;
    ValueMap arguments;
    QString message;
};

class MissingPathTest : public CoordinatorFixture, public ::testing::WithParamInterface<MissingPathCase> {};

TEST_P(MissingPathTest, AMissingOrNonTextPathIsRefusedWithItsMessage) {
    try {
        call(GetParam().method, Value(GetParam().arguments));
        FAIL() << "no error";
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.code(), u"missing_path"_s);
        EXPECT_EQ(error.message(), GetParam().message);
    }
    EXPECT_TRUE(parakeet.calls.isEmpty());
    EXPECT_TRUE(player.played.isEmpty());
    EXPECT_TRUE(fileBrowser.revealed.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MissingPathTest,
    ::testing::Values(
        MissingPathCase{"PlayAudio", method::playAudio, {}, u"No audio path was provided."_s},
        MissingPathCase{"AvailableStorage", method::availableStorage, {}, u"No storage path was provided."_s},
        MissingPathCase{"RevealPathNotText", method::revealPath, {{key::path, Value(3)}}, u"No path was provided."_s},
        MissingPathCase{"IsParakeetModelInstalled", method::isParakeetModelInstalled, {},
                        u"No Parakeet model path was provided."_s},
        MissingPathCase{"DownloadParakeetModel", method::downloadParakeetModel, {},
                        u"No Parakeet model path was provided."_s},
        MissingPathCase{"PreloadParakeetModel", method::preloadParakeetModel, {},
                        u"No Parakeet model path was provided."_s},
        MissingPathCase{"TranscribeWithoutAudio", method::transcribeWithParakeet, {{key::modelPath, Value(u"/m"_s)}},
                        u"The Parakeet model or audio path is missing."_s}),
    quillory::test::CaseName());

TEST_F(CoordinatorTest, TheSmallMethodsReachTheirFacilities) {
    EXPECT_EQ(call(method::playAudio, Value(ValueMap{{key::path, Value(u"/tmp/clip.wav"_s)}})).toBool(), true);
    EXPECT_EQ(call(method::playAudio, Value(ValueMap{{key::path, Value(u"/tmp/notes.txt"_s)}})).toBool(), false);
    call(method::stopAudio);
    EXPECT_EQ(player.played, QStringList{u"/tmp/clip.wav"_s});
    EXPECT_GE(player.stops, 1);

    call(method::revealPath, Value(ValueMap{{key::path, Value(u"/tmp/clip.wav"_s)}}));
    EXPECT_EQ(fileBrowser.revealed, QStringList{u"/tmp/clip.wav"_s});

    call(method::showWindow);
    EXPECT_EQ(shell.windowShown, 1);

    const auto free = call(method::availableStorage, Value(ValueMap{{key::path, Value(m_directory.path())}})).toInt();
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0);
    try {
        call(method::availableStorage, Value(ValueMap{{key::path, Value(m_directory.path() + u"/gone/deeper"_s)}}));
        FAIL() << "no error";
    } catch (const PlatformException &error) {
        EXPECT_EQ(error.code(), u"storage_check_failed"_s);
        EXPECT_EQ(error.message(), u"No such file or directory"_s);
    }

    shell.chosenModelFile = u"/home/me/cleanup.gguf"_s;
    EXPECT_EQ(call(method::chooseGgufModelFile).toText(), u"/home/me/cleanup.gguf"_s);
    shell.chosenModelFile.reset();
    EXPECT_TRUE(call(method::chooseGgufModelFile).isNull());

    accessibility.trusted = false;
    EXPECT_EQ(call(method::requestPermission, Value(ValueMap{{key::type, Value(u"microphone"_s)}})).toBool(), true);
    EXPECT_EQ(call(method::requestPermission, Value(ValueMap{{key::type, Value(u"accessibility"_s)}})).toBool(), false);
    EXPECT_EQ(call(method::requestPermission).toBool(), false);
    call(method::openPermissionSettings, Value(ValueMap{{key::type, Value(u"microphone"_s)}}));
    EXPECT_EQ(settingsPages.opened.size(), 1u);

    EXPECT_THROW(call(u"fetchWeather"_s), MissingPluginException);
}

TEST_F(CoordinatorTest, QuitRepliesFirstAndThenAsksTheApplicationToQuit) {
    EXPECT_TRUE(call(method::quitApp).isNull());
    ASSERT_TRUE(quillory::test::waitUntil([&] { return shell.quitRequests == 1; }));
}

TEST_F(CoordinatorTest, TheParakeetMethodsAnswerThroughTheServiceWithTheirErrorCodes) {
    parakeet.installed = true;
    EXPECT_EQ(call(method::isParakeetModelInstalled, Value(ValueMap{{key::path, Value(u"/models/p"_s)}})).toBool(), true);
    parakeet.transcript = u"  hello from parakeet "_s;
    EXPECT_EQ(call(method::transcribeWithParakeet,
                   Value(ValueMap{{key::modelPath, Value(u"/models/p"_s)}, {key::audioPath, Value(u"/a.wav"_s)},
                                  {key::language, Value(7)}}))
                  .toText(),
              u"  hello from parakeet "_s);
    EXPECT_EQ(parakeet.calls.last(), u"transcribe /models/p /a.wav auto"_s);
    call(method::unloadParakeetModel);
    EXPECT_EQ(parakeet.calls.last(), u"unload"_s);

    parakeet.failure = u"The model files are damaged."_s;
    const std::pair<QString, ValueMap> failing[] = {
        {method::preloadParakeetModel, {{key::path, Value(u"/models/p"_s)}}},
        {method::transcribeWithParakeet, {{key::modelPath, Value(u"/m"_s)}, {key::audioPath, Value(u"/a.wav"_s)}}},
    };
    const QString codes[] = {u"parakeet_preload_failed"_s, u"parakeet_transcription_failed"_s};
    for (size_t i = 0; i < std::size(failing); ++i) {
        try {
            call(failing[i].first, Value(failing[i].second));
            ADD_FAILURE() << "no error from " << failing[i].first.toStdString();
        } catch (const PlatformException &error) {
            EXPECT_EQ(error.code(), codes[i]);
            EXPECT_EQ(error.message(), u"The model files are damaged."_s);
        }
    }
}

// Waits for one reply of a call started without waiting.
struct PendingCall {
    std::optional<Value> value;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    bool done() const { return value || errorCode; }
};

QCoro::Task<> collect(QCoro::Task<Value> task, PendingCall *pending) {
    try {
        pending->value = co_await std::move(task);
    } catch (const PlatformException &error) {
        pending->errorCode = error.code();
        pending->errorMessage = error.message();
    }
}

TEST_F(CoordinatorTest, OneParakeetDownloadAtATimeWithItsProgressSentToTheLibrary) {
    const Value directory(ValueMap{{key::path, Value(u"/models/parakeet"_s)}});
    PendingCall first, second, third;
    collect(library.invokeLibrary(method::downloadParakeetModel, directory), &first);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return parakeet.calls.size() == 1; }));
    collect(library.invokeLibrary(method::downloadParakeetModel, directory), &second);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return second.done(); }));
    EXPECT_EQ(second.errorCode, u"download_in_progress"_s);
    EXPECT_EQ(second.errorMessage, u"The Parakeet model is already downloading."_s);
    EXPECT_FALSE(first.done());

    parakeet.progress(0.25);
    parakeet.progress(0.5);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return library.callsOf(method::parakeetDownloadProgress).size() == 2; }));
    EXPECT_EQ(library.callsOf(method::parakeetDownloadProgress).last().argumentMap()->at(key::fraction).toReal(), 0.5);

    call(method::cancelParakeetModelDownload);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return first.done(); }));
    EXPECT_EQ(first.errorCode, u"parakeet_download_failed"_s);
    EXPECT_EQ(first.errorMessage, u"The download was cancelled."_s);

    // The record is cleared: a new download may start and succeed.
    collect(library.invokeLibrary(method::downloadParakeetModel, directory), &third);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return parakeet.calls.size() == 2; }));
    parakeet.finishDownload();
    ASSERT_TRUE(quillory::test::waitUntil([&] { return third.done(); }));
    EXPECT_TRUE(third.value && third.value->isNull());
}

TEST(FormatTimingTest, MillisecondsUpTo999ThenSecondsWithTwoDecimals) {
    const std::pair<qint64, QString> rows[] = {{0, u"0ms"_s},          {850, u"850ms"_s},     {999, u"999ms"_s},
                                               {1000, u"1.00s"_s},     {1234, u"1.23s"_s},    {2346, u"2.35s"_s},
                                               {61234, u"61.23s"_s}};
    for (const auto &[milliseconds, expected] : rows) {
        EXPECT_EQ(formatTiming(milliseconds), expected) << milliseconds;
    }
}

}  // namespace
}  // namespace quillory::host::fixtures
