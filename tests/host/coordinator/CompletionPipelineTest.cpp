#include "CoordinatorFixture.h"

#include "support/CaseName.h"

#include <QDateTime>

#include <X11/keysym.h>

namespace quillory::host::fixtures {
namespace {

namespace key = protocol::key;
namespace method = protocol::method;

using PipelineTest = CoordinatorFixture;

const QString whisper = u"whisper-large-v3-turbo-q5"_s;
const QString localCleanup = u"corvel-cleanup-q5"_s;

// Every capture that reaches the end reports these eleven keys, plus the
// cleanup model's only when a model cleaned.
void expectCompleteKeys(const ValueMap &complete, bool withCleanupModel) {
    for (const QString &name : {key::finalText, key::audioPath, key::durationMs, key::mode, key::styleId,
                                key::styleName, key::modelUsed, key::transcriptionDurationMs, key::cleanupDurationMs,
                                key::inserted, key::createdAt}) {
        EXPECT_TRUE(complete.contains(name)) << name.toStdString();
    }
    EXPECT_EQ(complete.contains(key::cleanupModelId), withCleanupModel);
}

TEST_F(PipelineTest, ADictationWithoutCleanupIsPastedIntoTheWindowThatWasInFront) {
    configure({{key::styleId, Value(u"none"_s)}, {key::styleName, Value(u"None"_s)}});
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    recordSystemSpeech(u"send the report today"_s);
    const ValueMap complete = waitForPhase(u"complete"_s);

    EXPECT_EQ(phases(), (QStringList{u"recording"_s, u"recording"_s, u"transcribing"_s, u"complete"_s}));
    expectCompleteKeys(complete, true);
    EXPECT_EQ(text(complete, key::transcript), u"send the report today"_s);
    EXPECT_EQ(text(complete, key::finalText), u"send the report today"_s);
    EXPECT_EQ(complete.at(key::inserted).toBool(), true);
    EXPECT_EQ(complete.at(key::modelUsed).toBool(), false);
    EXPECT_EQ(text(complete, key::styleId), u"none"_s);
    EXPECT_EQ(text(complete, key::cleanupModelId), u"none"_s);
    EXPECT_EQ(text(complete, key::cleanupModelName), u"None"_s);
    EXPECT_EQ(complete.at(key::cleanupDurationMs).toInt(), 0);
    EXPECT_TRUE(text(complete, key::message)
                    .startsWith(u"Cleanup is off; the transcript was kept as recognized. Transcription: "_s));
    EXPECT_TRUE(text(complete, key::message).endsWith(u" · LLM cleanup: 0ms."_s));
    const QDateTime created = QDateTime::fromString(text(complete, key::createdAt), Qt::ISODate);
    EXPECT_TRUE(text(complete, key::createdAt).endsWith(u'Z'));
    EXPECT_GE(created, before);
    EXPECT_TRUE(QFile::exists(text(complete, key::audioPath)));
    EXPECT_EQ(complete.at(key::recordingActive).toBool(), false);

    EXPECT_EQ(workspace.activations.size(), 1u);
    ASSERT_EQ(syntheticKeyboard.chords.size(), 1u);  // Ctrl+V into the editor
    EXPECT_EQ(syntheticKeyboard.chords.front(), (std::vector<quint32>{XK_Control_L, XK_v}));
    EXPECT_EQ(clipboard.text, u"send the report today"_s);
    EXPECT_FALSE(coordinator.isProcessing());
    EXPECT_FALSE(indicators.recording.visible);
}

// What a local cleanup reply turns into.
struct CleanupCase {
    std::string name;
    QString cleanupModel;
    std::function<Value(const MethodCall &)> reply;  // unused for the foundation model
    QString finalText;
    bool modelUsed;
    QString messageStart;
    std::optional<QString> cleanupModelId;
    std::optional<QString> cleanupModelName;
    std::optional<qint64> totalTokens;
    bool inserted = true;
};

class CleanupTest : public CoordinatorFixture, public ::testing::WithParamInterface<CleanupCase> {};

TEST_P(CleanupTest, TheCleanupOutcomeDecidesTheTextAndTheReport) {
    const CleanupCase &row = GetParam();
    configure({{key::styleId, Value(u"formal"_s)},
               {key::styleName, Value(u"Formal"_s)},
               {key::cleanupModelId, Value(row.cleanupModel)},
               {key::cleanupModelName, Value(u"Corvel Cleanup"_s)}});
    if (row.reply) library.answer(method::localModelCleanup, row.reply);
    recordSystemSpeech(u"um send the report"_s);
    const ValueMap complete = waitForPhase(u"complete"_s);

    const ValueMap cleaning = waitForPhase(u"cleaning"_s);
    EXPECT_EQ(text(cleaning, key::message), u"Polishing on-device with Corvel Cleanup…"_s);
    EXPECT_EQ(text(cleaning, key::transcript), u"um send the report"_s);
    EXPECT_EQ(text(complete, key::finalText), row.finalText);
    EXPECT_EQ(complete.at(key::modelUsed).toBool(), row.modelUsed);
    EXPECT_TRUE(text(complete, key::message).startsWith(row.messageStart)) << text(complete, key::message).toStdString();
    EXPECT_EQ(complete.contains(key::cleanupModelId) ? complete.at(key::cleanupModelId).toText() : std::nullopt,
              row.cleanupModelId);
    EXPECT_EQ(complete.contains(key::cleanupModelName) ? complete.at(key::cleanupModelName).toText() : std::nullopt,
              row.cleanupModelName);
    EXPECT_EQ(complete.contains(key::totalTokens) ? complete.at(key::totalTokens).toInt() : std::nullopt,
              row.totalTokens);
    EXPECT_EQ(complete.at(key::inserted).toBool(), row.inserted);
    EXPECT_EQ(text(complete, key::styleId), u"formal"_s);
    EXPECT_TRUE(QFile::exists(text(complete, key::audioPath)));
    if (row.reply) {
        const ValueMap request = *library.callsOf(method::localModelCleanup).front().argumentMap();
        EXPECT_EQ(text(request, key::transcript), u"um send the report"_s);
        EXPECT_EQ(text(request, key::modelId), row.cleanupModel);
        EXPECT_EQ(text(request, key::styleName), u"Formal"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CleanupTest,
    ::testing::Values(
        CleanupCase{.name = "LocalModelCleaned",
                    .cleanupModel = localCleanup,
                    .reply = [](const MethodCall &) {
                        return Value(ValueMap{{key::success, Value(true)}, {key::text, Value(u"Send the report."_s)},
                                              {key::modelId, Value(u"corvel-q5"_s)}, {key::modelName, Value(u"Corvel"_s)},
                                              {key::totalTokens, Value(12)}, {key::tokensPerSecond, Value(40.5)}});
                    },
                    .finalText = u"Send the report."_s,
                    .modelUsed = true,
                    .messageStart = u"Cleaned privately with Corvel on this computer. Transcription: "_s,
                    .cleanupModelId = u"corvel-q5"_s,
                    .cleanupModelName = u"Corvel"_s,
                    .totalTokens = 12},
        CleanupCase{.name = "ModelFieldsFallBackToTheOnesAskedFor",
                    .cleanupModel = localCleanup,
                    .reply = [](const MethodCall &) {
                        return Value(ValueMap{{key::success, Value(true)}, {key::text, Value(u"Send it."_s)},
                                              {key::totalTokens, Value(u"many"_s)}});
                    },
                    .finalText = u"Send it."_s,
                    .modelUsed = true,
                    .messageStart = u"Cleaned privately with Corvel Cleanup on this computer."_s,
                    .cleanupModelId = localCleanup,
                    .cleanupModelName = u"Corvel Cleanup"_s},
        CleanupCase{.name = "FailureWithoutErrorKeepsTheTranscript",
                    .cleanupModel = localCleanup,
                    .reply = [](const MethodCall &) { return Value(ValueMap{{key::success, Value(false)}}); },
                    .finalText = u"um send the report"_s,
                    .modelUsed = false,
                    .messageStart = u"Local cleanup was unavailable (the local inference runtime did not respond); "
                                    u"the original transcript was kept. Transcription: "_s},
        CleanupCase{.name = "FailureWithItsError",
                    .cleanupModel = localCleanup,
                    .reply = [](const MethodCall &) {
                        return Value(ValueMap{{key::success, Value(false)}, {key::error, Value(u"Bad state: gone"_s)}});
                    },
                    .finalText = u"um send the report"_s,
                    .modelUsed = false,
                    .messageStart = u"Local cleanup was unavailable (Bad state: gone); the original transcript was kept."_s},
        CleanupCase{.name = "AnErrorReplyCountsAsNoAnswer",
                    .cleanupModel = localCleanup,
                    .reply = [](const MethodCall &) -> Value { throw PlatformException(u"error"_s, u"boom"_s); },
                    .finalText = u"um send the report"_s,
                    .modelUsed = false,
                    .messageStart = u"Local cleanup was unavailable (the local inference runtime did not respond)"_s},
        CleanupCase{.name = "WhiteSpaceOnlyIsNotInsertedAndGetsNoHint",
                    .cleanupModel = localCleanup,
                    .reply = [](const MethodCall &) {
                        return Value(ValueMap{{key::success, Value(true)}, {key::text, Value(u" \n "_s)}});
                    },
                    .finalText = QString(),
                    .modelUsed = true,
                    .messageStart = u"Cleaned privately with Corvel Cleanup on this computer. Transcription: "_s,
                    .cleanupModelId = localCleanup,
                    .cleanupModelName = u"Corvel Cleanup"_s,
                    .inserted = false},
        CleanupCase{.name = "TheFoundationModelIsUnavailableHere",
                    .cleanupModel = u"apple-foundation"_s,
                    .finalText = u"um send the report"_s,
                    .modelUsed = false,
                    .messageStart = u"There is no system language model on Linux; the original transcript was kept. "
                                    u"Transcription: "_s}),
    quillory::test::CaseName());

struct TranscriptionCase {
    std::string name;
    QString model;
    Value reply;
    QString transcribingMessage;
    std::optional<QString> failure;  // the error event's message; nothing: the capture completes
};

class LocalTranscriptionTest : public CoordinatorFixture, public ::testing::WithParamInterface<TranscriptionCase> {};

TEST_P(LocalTranscriptionTest, TheLibrarysTranscriptOrItsFailureAndTheAudioIsKeptEitherWay) {
    const TranscriptionCase &row = GetParam();
    configure({{key::transcriptionModelId, Value(row.model)}, {key::styleId, Value(u"none"_s)}});
    library.answer(method::localModelTranscription, row.reply);
    coordinator.toggle(CaptureKind::dictation);
    EXPECT_TRUE(recognition.requests.empty());  // no live recognizer for a local model
    input.feed(std::vector<qint16>(16'000, 300));
    coordinator.toggle(CaptureKind::dictation);

    const QString last = row.failure ? u"error"_s : u"complete"_s;
    const ValueMap end = waitForPhase(last);
    const auto all = events();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(text(all[1], key::phase), u"transcribing"_s);
    EXPECT_EQ(text(all[1], key::message), u"Preparing audio for %1…"_s.arg(row.model == whisper ? u"Whisper"_s : u"Parakeet"_s));
    EXPECT_EQ(text(all[2], key::phase), u"transcribing"_s);
    EXPECT_EQ(text(all[2], key::message), row.transcribingMessage);
    EXPECT_EQ(text(all[2], key::transcript), QString());
    const ValueMap request = *library.callsOf(method::localModelTranscription).front().argumentMap();
    EXPECT_EQ(text(request, key::modelId), row.model);
    EXPECT_TRUE(QFile::exists(text(request, key::audioPath)));
    if (row.failure) {
        EXPECT_EQ(text(end, key::message), *row.failure);
        EXPECT_FALSE(phases().contains(u"complete"_s));
        EXPECT_EQ(recordings().size(), 1);  // never lost
    } else {
        EXPECT_EQ(text(end, key::finalText), u"Whisper heard this."_s);
        EXPECT_EQ(text(end, key::audioPath), text(request, key::audioPath));
    }
    EXPECT_FALSE(coordinator.isProcessing());
    EXPECT_FALSE(indicators.recording.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocalTranscriptionTest,
    ::testing::Values(
        TranscriptionCase{"WhisperTranscribed", whisper,
                          Value(ValueMap{{key::success, Value(true)}, {key::text, Value(u"Whisper heard this."_s)}}),
                          u"Transcribing on-device with Whisper Large-v3-Turbo Q5…"_s, std::nullopt},
        TranscriptionCase{"WhisperWithoutAnswer", whisper, Value(),
                          u"Transcribing on-device with Whisper Large-v3-Turbo Q5…"_s,
                          u"Whisper transcription failed: the Whisper runtime did not respond"_s},
        TranscriptionCase{"ParakeetWithItsError", u"parakeet-tdt-0.6b-v3-coreml"_s,
                          Value(ValueMap{{key::success, Value(false)},
                                         {key::error, Value(u"The Parakeet transcription runtime is unavailable."_s)}}),
                          u"Transcribing on-device with Parakeet TDT 0.6B v3…"_s,
                          u"Parakeet transcription failed: The Parakeet transcription runtime is unavailable."_s},
        TranscriptionCase{"SuccessWithoutText", whisper, Value(ValueMap{{key::success, Value(true)}}),
                          u"Transcribing on-device with Whisper Large-v3-Turbo Q5…"_s,
                          u"Whisper transcription failed: the Whisper runtime did not respond"_s}),
    quillory::test::CaseName());

TEST_F(PipelineTest, ATranscriptOfOnlyWhiteSpaceIsNoSpeechAndItsAudioIsDeleted) {
    recordSystemSpeech(u" \n\t "_s);
    const ValueMap noSpeech = waitForPhase(u"noSpeech"_s);
    EXPECT_EQ(text(noSpeech, key::message), u"No speech detected"_s);
    EXPECT_EQ(text(noSpeech, key::transcript), QString());
    EXPECT_TRUE(recordings().isEmpty());
    EXPECT_FALSE(phases().contains(u"complete"_s));
    EXPECT_FALSE(phases().contains(u"cleaning"_s));
    EXPECT_FALSE(coordinator.isProcessing());
}

// Where the text could not be typed, it waits on the clipboard and the message says how to go on.
struct InsertionCase {
    std::string name;
    bool targetInFront;     // the dictation began with another application in front
    bool activationWorks;
    bool trustLost;         // accessibility went away during the recording
    CaptureKind mode = CaptureKind::dictation;
    bool inserted;
    QString hint;  // the sentence between the cleanup note and the timings
};

class InsertionTest : public CoordinatorFixture, public ::testing::WithParamInterface<InsertionCase> {};

TEST_P(InsertionTest, TheReportSaysWhetherTheTextWasTypedAndWhereItIsOtherwise) {
    const InsertionCase &row = GetParam();
    configure({{key::styleId, Value(u"none"_s)}});
    workspace.activationWorks = row.activationWorks;
    if (!row.targetInFront) workspace.front = RunningApplication{.window = 1, .pid = QCoreApplication::applicationPid()};
    coordinator.toggle(row.mode);
    if (!row.activationWorks) workspace.front = RunningApplication{.window = 77, .pid = 5};  // the user moved on
    accessibility.trusted = !row.trustLost;
    input.feed(std::vector<qint16>(1'600, 100));
    coordinator.toggle(row.mode);
    recognition.requests.back()->answer(u"pick up milk"_s, true);
    const ValueMap complete = waitForPhase(u"complete"_s);

    EXPECT_EQ(complete.at(key::inserted).toBool(), row.inserted);
    EXPECT_EQ(text(complete, key::message),
              u"Cleanup is off; the transcript was kept as recognized."_s + row.hint +
                  u" Transcription: "_s + formatTiming(*complete.at(key::transcriptionDurationMs).toInt()) +
                  u" · LLM cleanup: 0ms."_s);
    EXPECT_EQ(syntheticKeyboard.chords.size(), row.inserted ? 1u : 0u);
    if (row.targetInFront && row.mode == CaptureKind::dictation && !row.inserted) {
        EXPECT_EQ(clipboard.text, u"pick up milk"_s);
    }
    EXPECT_TRUE(QFile::exists(text(complete, key::audioPath)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InsertionTest,
    ::testing::Values(
        InsertionCase{.name = "Typed", .targetInFront = true, .activationWorks = true, .trustLost = false,
                      .inserted = true, .hint = QString()},
        InsertionCase{.name = "TheTargetNeverCameBack", .targetInFront = true, .activationWorks = false,
                      .trustLost = false, .inserted = false,
                      .hint = u" Quillory could not insert the text. It is on the clipboard, so you can press Ctrl+V."_s},
        InsertionCase{.name = "AccessibilityLost", .targetInFront = true, .activationWorks = true, .trustLost = true,
                      .inserted = false,
                      .hint = u" Quillory could not insert the text. It is on the clipboard, so you can press Ctrl+V."_s},
        InsertionCase{.name = "StartedFromQuilloryItself", .targetInFront = false, .activationWorks = true,
                      .trustLost = false, .inserted = false,
                      .hint = u" Keep the destination text field focused and hold Left Ctrl to dictate."_s},
        InsertionCase{.name = "ANoteIsNeverTyped", .targetInFront = true, .activationWorks = true, .trustLost = false,
                      .mode = CaptureKind::note, .inserted = false, .hint = QString()}),
    quillory::test::CaseName());

// The history keeps what the model said; the application gets it without
// control characters, a terminal on one line, and the report says how the
// inserted text differs.
struct InsertedTextCase {
    std::string name;
    RunningApplication target;
    QString cleaned;  // the model's answer
    QString pasted;   // what the clipboard served for the paste
    QStringList sentences;  // what the report adds about it
};

const QString linesJoined = u" Its lines were joined into one, so that the terminal runs none of them."_s;
const QString controlsLeftOut = u" Control characters in the text were left out."_s;
const RunningApplication xterm{.window = 77, .pid = 4'321, .windowClass = u"XTerm"_s, .instanceName = u"xterm"_s,
                               .title = u"sh"_s};

class InsertedTextTest : public CoordinatorFixture, public ::testing::WithParamInterface<InsertedTextCase> {};

TEST_P(InsertedTextTest, TheHistoryKeepsTheAnswerAndTheReportSaysWhatWasInserted) {
    const InsertedTextCase &row = GetParam();
    configure({{key::styleId, Value(u"formal"_s)},
               {key::styleName, Value(u"Formal"_s)},
               {key::cleanupModelId, Value(localCleanup)},
               {key::cleanupModelName, Value(u"Corvel Cleanup"_s)}});
    const QString cleaned = row.cleaned;
    library.answer(method::localModelCleanup, [cleaned](const MethodCall &) {
        return Value(ValueMap{{key::success, Value(true)}, {key::text, Value(cleaned)}});
    });
    workspace.front = row.target;
    recordSystemSpeech(u"first line touch pwned"_s);
    const ValueMap complete = waitForPhase(u"complete"_s);

    EXPECT_EQ(text(complete, key::finalText), row.cleaned);
    EXPECT_EQ(complete.at(key::inserted).toBool(), true);
    EXPECT_EQ(clipboard.text, row.pasted);
    if (row.target.windowClass == u"XTerm"_s) {
        EXPECT_EQ(clipboard.primary, row.pasted);
    }
    const QString message = text(complete, key::message);
    for (const QString &sentence : {linesJoined, controlsLeftOut}) {
        EXPECT_EQ(message.contains(sentence), row.sentences.contains(sentence)) << message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InsertedTextTest,
    ::testing::Values(
        InsertedTextCase{"TwoLinesIntoATerminal", xterm, u"first line\ntouch pwned"_s, u"first line touch pwned"_s,
                         {linesJoined}},
        InsertedTextCase{"EscapesAndACarriageReturnIntoATerminal", xterm, u"first line\rtouch \x1b[8mpwned\x1b[0m"_s,
                         u"first line touch pwned"_s, {linesJoined, controlsLeftOut}},
        InsertedTextCase{"TwoLinesIntoAnEditor", RunningApplication{.window = 4242, .pid = 99'999,
                                                                    .windowClass = u"Editor"_s},
                         u"first line\nsecond line"_s, u"first line\nsecond line"_s, {}},
        InsertedTextCase{"ABellIntoAnEditor", RunningApplication{.window = 4242, .pid = 99'999,
                                                                 .windowClass = u"Editor"_s},
                         u"Done.\x07"_s, u"Done."_s, {controlsLeftOut}}),
    quillory::test::CaseName());

TEST_F(PipelineTest, TheLibraryGoneAfterTheRecordingLeavesTheAudioInPlace) {
    configure({{key::transcriptionModelId, Value(whisper)}});
    coordinator.toggle(CaptureKind::dictation);
    input.feed(std::vector<qint16>(1'600, 100));
    library.disconnect();
    coordinator.toggle(CaptureKind::dictation);
    ASSERT_TRUE(quillory::test::waitUntil([&] { return !coordinator.isProcessing(); }));
    EXPECT_EQ(recordings().size(), 1);
    EXPECT_FALSE(indicators.recording.visible);
}

// The chooser: key 1 the original, key 2 the cleaned text, Escape neither.
struct ChooserCase {
    std::string name;
    quint32 key;
    std::optional<QString> finalText;  // nothing: cancelled
    QString styleId;
    bool modelUsed;
};

class ChooserTest : public CoordinatorFixture, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(ChooserTest, TheChoiceDecidesWhatIsTypedAndReported) {
    const ChooserCase &row = GetParam();
    writePreferences(R"({"showTranscriptVersionChooser": true})");
    configure({{key::styleId, Value(u"formal"_s)}, {key::cleanupModelId, Value(localCleanup)}});
    library.answer(method::localModelCleanup,
                   Value(ValueMap{{key::success, Value(true)}, {key::text, Value(u"Please send the report."_s)}}));
    recordSystemSpeech(u"um send the report"_s);
    const ValueMap choosing = waitForPhase(u"choosing"_s);
    EXPECT_EQ(text(choosing, key::message),
              u"Press 1 for the original transcript, 2 for the cleaned version, or Esc to cancel."_s);
    EXPECT_TRUE(indicators.chooser.visible);
    EXPECT_EQ(indicators.chooser.original, u"um send the report"_s);
    EXPECT_EQ(indicators.chooser.cleaned, u"Please send the report."_s);
    EXPECT_TRUE(coordinator.isProcessing());

    keyboard.press(row.key);  // the version keys are the hot-key manager's grabs while choosing
    const ValueMap end = waitForPhase(row.finalText ? u"complete"_s : u"idle"_s);
    EXPECT_FALSE(indicators.chooser.visible);
    EXPECT_FALSE(coordinator.isProcessing());
    if (!row.finalText) {
        EXPECT_EQ(text(end, key::message), u"Dictation canceled."_s);
        EXPECT_TRUE(recordings().isEmpty());
        EXPECT_FALSE(phases().contains(u"complete"_s));
        return;
    }
    EXPECT_EQ(text(end, key::finalText), *row.finalText);
    EXPECT_EQ(text(end, key::styleId), row.styleId);
    EXPECT_EQ(end.at(key::modelUsed).toBool(), row.modelUsed);
    EXPECT_EQ(end.contains(key::cleanupModelId), row.modelUsed);
    EXPECT_TRUE(text(end, key::message).startsWith(u"Cleaned privately with"_s));
    EXPECT_EQ(clipboard.text, *row.finalText);
}

INSTANTIATE_TEST_SUITE_P(Rows, ChooserTest,
                         ::testing::Values(ChooserCase{"One", HotKeyAction::chooseOriginal, u"um send the report"_s,
                                                       u"none"_s, false},
                                           ChooserCase{"Two", HotKeyAction::chooseCleaned,
                                                       u"Please send the report."_s, u"formal"_s, true},
                                           ChooserCase{"Escape", HotKeyAction::escapeWhileChoosing, std::nullopt,
                                                       QString(), false}),
                         quillory::test::CaseName());

TEST_F(PipelineTest, ALateResultOfACancelledDictationChangesNothing) {
    coordinator.toggle(CaptureKind::dictation);
    auto request = recognition.requests.back();
    coordinator.cancelRecording();
    request->answer(u"too late"_s, true);
    quillory::test::processEvents();
    EXPECT_EQ(phases(), (QStringList{u"recording"_s, u"idle"_s}));
    EXPECT_FALSE(coordinator.isProcessing());
}

}  // namespace
}  // namespace quillory::host::fixtures
