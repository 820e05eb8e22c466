#include "bridge/NativeBridge.h"
#include "channel/Errors.h"
#include "channel/NativeProtocol.h"
#include "support/Await.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

using namespace quillory;
using namespace Qt::StringLiterals;
using test::await;

namespace {

class NativeBridgeTest : public ::testing::Test {
protected:
    test::FakeHost host;
    NativeBridge bridge{host.libraryMessenger()};
};

TEST_F(NativeBridgeTest, ReadsStatusReplies) {
    EXPECT_EQ(await(bridge.bootstrap()), PermissionSnapshot::fromMap({}));

    host.answer(u"permissionStatus"_s, ValueMap{{u"microphone"_s, u"authorized"_s},
                                                {u"speech"_s, u"authorized"_s},
                                                {u"onDeviceSpeech"_s, true},
                                                {u"noteShortcut"_s, u"⇧⌘X"_s}});
    const PermissionSnapshot status = await(bridge.permissionStatus());
    EXPECT_TRUE(status.coreReady());
    EXPECT_TRUE(status.onDeviceSpeech);
    EXPECT_EQ(status.accessibility, PermissionSnapshot::Status::unknown);
}

struct ShortcutReply {
    const char *name;
    CaptureKind kind;
    Value reply;
    ShortcutValidationResult expected;
};

TEST_F(NativeBridgeTest, ReadsShortcutCaptureResults) {
    const ShortcutReply rows[] = {
        {"cancelled", CaptureKind::dictation, Value(), ShortcutValidationResult::cancelled()},
        {"accepted", CaptureKind::note,
         ValueMap{{u"valid"_s, true}, {u"keyCode"_s, 2}, {u"modifiers"_s, 9}, {u"keyLabel"_s, u"D"_s}},
         ShortcutValidationResult::accepted({2, 9, u"D"_s})},
        {"acceptedButUnreadableUsesTheKindsDefault", CaptureKind::note,
         ValueMap{{u"valid"_s, true}, {u"keyCode"_s, 2}, {u"modifiers"_s, 9}, {u"keyLabel"_s, u""_s}},
         ShortcutValidationResult::accepted(ShortcutBinding::defaultNote())},
        {"refused", CaptureKind::dictation, ValueMap{{u"valid"_s, false}, {u"message"_s, u"Taken."_s}},
         ShortcutValidationResult::refused(u"Taken."_s)},
        {"refusedWithoutMessage", CaptureKind::dictation, ValueMap{{u"valid"_s, false}},
         ShortcutValidationResult::refused(u"That shortcut cannot be registered."_s)},
        {"validIsNotABoolean", CaptureKind::dictation, ValueMap{{u"valid"_s, u"yes"_s}},
         ShortcutValidationResult::refused(u"That shortcut cannot be registered."_s)},
    };
    for (const ShortcutReply &row : rows) {
        host.answer(u"captureShortcut"_s, row.reply);
        const ShortcutValidationResult result = await(bridge.captureShortcut(row.kind));
        EXPECT_EQ(result.canceled, row.expected.canceled) << row.name;
        EXPECT_EQ(result.message, row.expected.message) << row.name;
        ASSERT_EQ(result.binding.has_value(), row.expected.binding.has_value()) << row.name;
        if (result.binding) {
            EXPECT_EQ(result.binding->displayName(), row.expected.binding->displayName()) << row.name;
        }
        EXPECT_EQ(host.calls().last().arguments,
                  Value(ValueMap{{u"kind"_s, row.kind == CaptureKind::note ? u"note"_s : u"dictation"_s}}));
    }
}

TEST_F(NativeBridgeTest, ReadsScalarReplies) {
    EXPECT_FALSE(await(bridge.playAudio(u"/tmp/a.wav"_s)));  // null reads as false
    EXPECT_FALSE(await(bridge.requestPermission(u"speech"_s)));
    host.answer(u"playAudio"_s, Value(true));
    EXPECT_TRUE(await(bridge.playAudio(u"/tmp/a.wav"_s)));
    EXPECT_EQ(host.callsOf(u"playAudio"_s).last().arguments, Value(ValueMap{{u"path"_s, u"/tmp/a.wav"_s}}));

    host.answer(u"transcribeWithParakeet"_s, Value(u"  hello there \n"_s));
    EXPECT_EQ(await(bridge.transcribeWithParakeet(u"/m"_s, u"/a.wav"_s, u"auto"_s)), u"hello there"_s);
    host.answer(u"transcribeWithParakeet"_s, Value());
    EXPECT_EQ(await(bridge.transcribeWithParakeet(u"/m"_s, u"/a.wav"_s, u"en"_s)), QString());
    EXPECT_EQ(host.calls().last().arguments,
              Value(ValueMap{{u"modelPath"_s, u"/m"_s}, {u"audioPath"_s, u"/a.wav"_s}, {u"language"_s, u"en"_s}}));

    host.answer(u"availableStorage"_s, Value(qint64(5'000'000'000)));
    EXPECT_EQ(await(bridge.availableStorage(u"/models"_s)), 5'000'000'000);
    host.answer(u"availableStorage"_s, Value(u"lots"_s));
    EXPECT_THROW(await(bridge.availableStorage(u"/models"_s)), FormatException);
}

TEST_F(NativeBridgeTest, HostErrorsReachTheCaller) {
    host.answer(u"availableStorage"_s, [](const MethodCall &) -> Value {
        throw PlatformException(u"missing_path"_s, u"No storage path was provided."_s);
    });
    {
        const auto error = test::thrown<PlatformException>([&] { await(bridge.availableStorage(QString())); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), u"missing_path"_s);
        EXPECT_EQ(error->message(), u"No storage path was provided."_s);
    }
    host.answer(u"stopAudio"_s, [](const MethodCall &call) -> Value {
        throw MissingPluginException(call.method, protocol::channelName);
    });
    EXPECT_THROW(await(bridge.stopAudio()), MissingPluginException);
}

TEST_F(NativeBridgeTest, ConfigureSendsAllElevenKeys) {
    const CleanupStyle style{u"concise"_s, u"Concise"_s, u"d"_s, u"Be brief."_s, 1, true};
    const AppSettings settings = AppSettings().copyWith(
        {.automaticallyPaste = false, .cleanupModelId = u"qwen35-2b-general"_s, .transcriptionLanguage = u"zh"_s});
    await(bridge.configure(style, settings, u"Qwen3.5 2B"_s));
    const Value expected = ValueMap{
        {u"styleId"_s, u"concise"_s},
        {u"styleName"_s, u"Concise"_s},
        {u"prompt"_s, u"Be brief."_s},
        {u"requireOnDeviceSpeech"_s, true},
        {u"automaticallyPaste"_s, false},
        {u"cleanupModelId"_s, u"qwen35-2b-general"_s},
        {u"cleanupModelName"_s, u"Qwen3.5 2B"_s},
        {u"transcriptionModelId"_s, u"apple-speech"_s},
        {u"transcriptionLanguage"_s, u"zh"_s},
        {u"dictationShortcut"_s, ShortcutBinding::defaultDictation().toMap()},
        {u"noteShortcut"_s, ShortcutBinding::defaultNote().toMap()},
    };
    EXPECT_EQ(host.callsOf(u"configure"_s).last().arguments, expected);
}

TEST_F(NativeBridgeTest, DeliversHostEventsInOrder) {
    QList<NativeCaptureEvent> delivered;
    QObject::connect(&bridge, &NativeBridge::nativeEvent, &bridge,
                     [&delivered](const NativeCaptureEvent &event) { delivered.append(event); });

    host.sendEvent({{u"phase"_s, u"recording"_s}, {u"recordingActive"_s, true}, {u"mode"_s, u"note"_s}});
    host.sendEvent({{u"phase"_s, u"recording"_s}, {u"recordingActive"_s, true}, {u"transcript"_s, u"hel"_s}});
    EXPECT_EQ(await(host.invokeLibrary(u"nativeEvent"_s, ValueMap{{u"phase"_s, u"transcribing"_s},
                                                                   {u"recordingActive"_s, false}})),
              Value());

    ASSERT_EQ(delivered.size(), 3);
    EXPECT_EQ(delivered[0].mode, CaptureKind::note);
    EXPECT_EQ(delivered[1].transcript, u"hel"_s);
    EXPECT_EQ(delivered[2].phase, protocol::CapturePhase::transcribing);

    // Not a map: answered with null, nothing delivered.
    EXPECT_EQ(await(host.invokeLibrary(u"nativeEvent"_s, ValueList{Value(u"complete"_s)})), Value());
    // A value of the wrong type: an error reply, nothing delivered.
    EXPECT_THROW(await(host.invokeLibrary(u"nativeEvent"_s, ValueMap{{u"phase"_s, u"complete"_s},
                                                                      {u"durationMs"_s, u"12"_s}})),
                 PlatformException);
    EXPECT_EQ(delivered.size(), 3);

    bridge.dispose();
    EXPECT_EQ(await(host.invokeLibrary(u"nativeEvent"_s, ValueMap{{u"phase"_s, u"idle"_s}})), Value());
    EXPECT_EQ(delivered.size(), 3);
}

QCoro::Task<protocol::LocalCleanupReply> cleanTranscript(protocol::LocalCleanupRequest request) {
    co_return protocol::LocalCleanupReply::cleaned(request.transcript, request.modelId.value_or(QString()), u"M"_s,
                                                   std::nullopt, std::nullopt);
}

QCoro::Task<protocol::LocalTranscriptionReply> transcribeAudio(protocol::LocalTranscriptionRequest request) {
    co_return protocol::LocalTranscriptionReply::transcribed(request.audioPath);
}

TEST_F(NativeBridgeTest, LocalWorkGoesToTheHandlersUntilTheyAreCleared) {
    const ValueMap request{{u"transcript"_s, u"um hi"_s}, {u"modelId"_s, u"m"_s}};
    EXPECT_EQ(await(host.invokeLibrary(u"localModelCleanup"_s, request)),
              Value(ValueMap{{u"success"_s, false}, {u"error"_s, u"The local cleanup service is unavailable."_s}}));

    bridge.setLocalCleanupHandler(cleanTranscript);
    bridge.setLocalTranscriptionHandler(transcribeAudio);
    EXPECT_EQ(await(host.invokeLibrary(u"localModelCleanup"_s, request)),
              Value(ValueMap{{u"success"_s, true}, {u"text"_s, u"um hi"_s}, {u"modelId"_s, u"m"_s},
                             {u"modelName"_s, u"M"_s}, {u"totalTokens"_s, Value()}, {u"tokensPerSecond"_s, Value()}}));
    EXPECT_EQ(await(host.invokeLibrary(u"localModelTranscription"_s, ValueMap{{u"audioPath"_s, u"/a.wav"_s}})),
              Value(ValueMap{{u"success"_s, true}, {u"text"_s, u"/a.wav"_s}}));
    EXPECT_EQ(await(host.invokeLibrary(u"localModelCleanup"_s, Value(u"not a map"_s))), Value());

    bridge.clearHandlers();
    EXPECT_EQ(await(host.invokeLibrary(u"localModelTranscription"_s, request)),
              Value(ValueMap{{u"success"_s, false},
                             {u"error"_s, u"The local transcription service is unavailable."_s}}));
    EXPECT_EQ(await(host.invokeLibrary(u"somethingElse"_s)), Value());
}

class Shutdown : public QObject {
    Q_OBJECT
public:
    QCoro::Task<> run() {
        ++started;
        co_await qCoro(this, &Shutdown::finish);
        ++finished;
    }
    int started = 0;
    int finished = 0;
Q_SIGNALS:
    void finish();
};

TEST_F(NativeBridgeTest, TerminationRepliesOnlyAfterTheHandlerFinished) {
    EXPECT_EQ(await(host.invokeLibrary(u"prepareForTermination"_s)), Value());  // no handler: at once

    Shutdown shutdown;
    bridge.setTerminationHandler([&shutdown] { return shutdown.run(); });
    auto reply = host.invokeLibrary(u"prepareForTermination"_s);
    test::processEvents();
    EXPECT_EQ(shutdown.started, 1);
    EXPECT_FALSE(reply.isReady());
    Q_EMIT shutdown.finish();
    EXPECT_EQ(await(std::move(reply)), Value());
    EXPECT_EQ(shutdown.finished, 1);
}

TEST_F(NativeBridgeTest, ProgressReachesOnlyTheRunningDownload) {
    QList<double> fractions;
    host.hold(u"downloadParakeetModel"_s);
    auto download = bridge.downloadParakeetModel(u"/models/parakeet"_s, [&fractions](double f) { fractions << f; });

    await(host.invokeLibrary(u"parakeetDownloadProgress"_s, ValueMap{{u"fraction"_s, 0.25}}));
    await(host.invokeLibrary(u"parakeetDownloadProgress"_s, ValueMap{{u"fraction"_s, u"0.5"_s}}));  // ignored
    await(host.invokeLibrary(u"parakeetDownloadProgress"_s, ValueMap{{u"fraction"_s, 1}}));
    host.release(u"downloadParakeetModel"_s);
    await(std::move(download));
    await(host.invokeLibrary(u"parakeetDownloadProgress"_s, ValueMap{{u"fraction"_s, 0.75}}));  // after the end
    EXPECT_EQ(fractions, QList<double>({0.25, 1.0}));

    // A failed download clears its callback too, and its failure is passed on.
    host.answer(u"downloadParakeetModel"_s, [](const MethodCall &) -> Value {
        throw PlatformException(u"parakeet_download_failed"_s, u"offline"_s);
    });
    EXPECT_THROW(await(bridge.downloadParakeetModel(u"/m"_s, [&fractions](double f) { fractions << f; })),
                 PlatformException);
    await(host.invokeLibrary(u"parakeetDownloadProgress"_s, ValueMap{{u"fraction"_s, 0.5}}));
    EXPECT_EQ(fractions.size(), 2);
}

TEST_F(NativeBridgeTest, CallsFailWhenTheHostIsGone) {
    host.hold(u"preloadParakeetModel"_s);
    auto preload = bridge.preloadParakeetModel(u"/m"_s);
    test::processEvents();
    host.disconnect();
    EXPECT_THROW(await(std::move(preload)), StateError);
    EXPECT_THROW(await(bridge.showWindow()), StateError);
}

}  // namespace

#include "NativeBridgeTest.moc"
