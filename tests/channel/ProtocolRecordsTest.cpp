/*
 * Checks that the records exchanged over the channel are written to and read from maps with
 * exactly the expected keys and values. Each row pairs a record with a hand-written map, and row()
 * hides the record's type behind three functions, so one set of parameterized tests serves all the
 * record types. Complete forms are checked for writing, for a round trip through the message
 * codec, and for whether each key matters when it is removed. A further table covers maps with
 * missing, null or mistyped values, and the closing tests cover the strict side of CaptureEvent
 * and the names of phases and statuses.
 */
#include "channel/Errors.h"
#include "channel/NativeProtocol.h"
#include "channel/StandardMessageCodec.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

using namespace quillory;
using namespace quillory::protocol;
using namespace Qt::StringLiterals;

namespace {

// One record against a map. The maps are spelled here key by key, as the other
// side of the channel writes and reads them, so that a key renamed on one side
// only, or in the protocol's vocabulary, breaks a row instead of reading as absent.
struct RecordCase {
    const char *name;
    ValueMap wire;
    // The record types share no base class here, so each row carries its operations as functions
    // bound to its own type. That lets rows of different records sit in one vector.
    std::function<ValueMap()> write;                     // the record's toMap()
    std::function<bool(const ValueMap &)> readsAsRecord;  // fromMap(map) is the record
    std::function<ValueMap(const ValueMap &)> reread;    // fromMap(map).toMap()
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
// messages; without it, it would fall back to dumping the struct's bytes.
void PrintTo(const RecordCase &row, std::ostream *out) { *out << row.name; }

// The record is copied into both closures that need it, so a row stays valid after the temporaries
// it was built from are gone. `Record` must offer toMap(), a static fromMap() and equality.
// `reread` captures nothing, because it works only from the map it is given.
template <typename Record>
RecordCase row(const char *name, Record record, ValueMap wire) {
    return {
        .name = name,
        .wire = std::move(wire),
        .write = [record] { return record.toMap(); },
        .readsAsRecord = [record](const ValueMap &map) { return Record::fromMap(map) == record; },
        .reread = [](const ValueMap &map) { return Record::fromMap(map).toMap(); },
    };
}

// A named null: with the sanitizers, GCC 12 warns that a null temporary moved
// into an initializer list may be uninitialised.
const Value null;

// Encodes the map to bytes and decodes it again, so the records read values in the form the codec
// delivers rather than the ones typed in the table. The result is dereferenced unchecked: a map
// must come back as a map.
ValueMap throughTheCodec(const ValueMap &map) {
    const Value decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(Value(map)));
    return *decoded.toMap();
}

// Every key here has a value that differs from what its absence would read as, which ReadsEveryKey
// depends on. The strictness test also starts from this map and damages one entry at a time, so a
// key added here is covered by both.
const ValueMap completeEvent{
    {u"phase"_s, u"complete"_s},
    {u"recordingActive"_s, false},
    {u"transcript"_s, u"so um hello"_s},
    {u"message"_s, u"Cleaned privately. Transcription: 850ms · LLM cleanup: 1.23s."_s},
    {u"mode"_s, u"note"_s},
    {u"heldShortcut"_s, true},
    {u"finalText"_s, u"Hello."_s},
    {u"audioPath"_s, u"/data/Recordings/voice-1.wav"_s},
    {u"durationMs"_s, 2300},
    {u"styleId"_s, u"concise"_s},
    {u"styleName"_s, u"Concise"_s},
    {u"modelUsed"_s, true},
    {u"transcriptionDurationMs"_s, 850},
    {u"cleanupDurationMs"_s, 1230},
    {u"inserted"_s, true},
    {u"createdAt"_s, u"2025-03-04T09:15:27Z"_s},
    {u"cleanupModelId"_s, u"qwen35-2b-general"_s},
    {u"cleanupModelName"_s, u"Qwen3.5 2B"_s},
    {u"totalTokens"_s, 42},
    {u"tokensPerSecond"_s, 12.5},
};

// The same event as completeEvent, field by field. The two are compared in both directions, so a
// change to one needs the matching change in the other.
const CaptureEvent completeEventRecord{
    .phase = CapturePhase::complete,
    .recordingActive = false,
    .transcript = u"so um hello"_s,
    .message = u"Cleaned privately. Transcription: 850ms · LLM cleanup: 1.23s."_s,
    .mode = CaptureKind::note,
    .heldShortcut = true,
    .finalText = u"Hello."_s,
    .audioPath = u"/data/Recordings/voice-1.wav"_s,
    .durationMs = 2300,
    .styleId = u"concise"_s,
    .styleName = u"Concise"_s,
    .modelUsed = true,
    .transcriptionDurationMs = 850,
    .cleanupDurationMs = 1230,
    .inserted = true,
    .createdAt = u"2025-03-04T09:15:27Z"_s,
    .cleanupModelId = u"qwen35-2b-general"_s,
    .cleanupModelName = u"Qwen3.5 2B"_s,
    .totalTokens = 42,
    .tokensPerSecond = 12.5,
};

class ProtocolRecordWireForm : public ::testing::TestWithParam<RecordCase> {};

// Whole maps are compared, so a surplus key fails just as a missing or renamed one does.
TEST_P(ProtocolRecordWireForm, WritesTheMapTheOtherSideReads) {
    EXPECT_EQ(Value(GetParam().write()), Value(GetParam().wire));
}

// Reads the hand-written map after a trip through the codec, rather than the output of toMap(). A
// key misspelled the same way in both toMap() and fromMap() would survive a trip of its own, but
// not this one.
TEST_P(ProtocolRecordWireForm, SurvivesTheRoundTripThroughTheCodec) {
    const ValueMap received = throughTheCodec(GetParam().wire);
    EXPECT_TRUE(GetParam().readsAsRecord(received));
    // Also what equality does not compare (a shortcut's label).
    EXPECT_EQ(Value(GetParam().reread(received)), Value(GetParam().wire));
}

// Forms in which every key holds a value other than what its absence reads as.
class ProtocolRecordFullForm : public ProtocolRecordWireForm {};

// Removes one key at a time and expects the record to read differently or refuse the map. A key
// that could vanish unnoticed would be one that fromMap() ignores. For example, the recording
// event without "transcript" must not equal the one whose transcript is the empty string.
TEST_P(ProtocolRecordFullForm, ReadsEveryKey) {
    for (const auto &[key, value] : GetParam().wire) {
        // A fresh copy for each key, so exactly one is missing at a time, and the map being
        // iterated is left untouched.
        ValueMap without = GetParam().wire;
        without.erase(key);
        try {
            EXPECT_FALSE(GetParam().readsAsRecord(without)) << "without \"" << key.toStdString() << "\"";
        } catch (const FormatException &) {
            // A key the record cannot do without.
        }
    }
}

// Every key of these forms holds a value other than what its absence reads as.
std::vector<RecordCase> fullForms() {
    // A value that looks like a default may stand here only if absence reads as something else.
    // "requireOnDeviceSpeech" is false in the configure row, yet leaving it out reads as unset,
    // which is different. The default note shortcut is spelled out on the map side as key code 7,
    // modifiers 3 and label "X", so changing that default breaks this row too.
    return {
        row("captureEventComplete", completeEventRecord, completeEvent),
        row("captureEventRecordingStarted",
            CaptureEvent{.phase = CapturePhase::recording, .recordingActive = true, .transcript = u""_s,
                         .message = u"Listening… Release Left ⌘ to finish or press Esc to cancel."_s,
                         .mode = CaptureKind::dictation, .heldShortcut = true},
            {{u"phase"_s, u"recording"_s}, {u"recordingActive"_s, true}, {u"transcript"_s, u""_s},
             {u"message"_s, u"Listening… Release Left ⌘ to finish or press Esc to cancel."_s},
             {u"mode"_s, u"dictation"_s}, {u"heldShortcut"_s, true}}),
        row("permissionReport",
            PermissionReport{.microphone = PermissionStatus::authorized, .speech = PermissionStatus::restricted,
                             .accessibility = PermissionStatus::denied, .foundationModel = u"unsupportedOS"_s,
                             .onDeviceSpeech = true, .dictationShortcut = u"Left ⌘"_s, .noteShortcut = u"⇧⌘X"_s},
            {{u"microphone"_s, u"authorized"_s}, {u"speech"_s, u"restricted"_s}, {u"accessibility"_s, u"denied"_s},
             {u"foundationModel"_s, u"unsupportedOS"_s}, {u"onDeviceSpeech"_s, true},
             {u"dictationShortcut"_s, u"Left ⌘"_s}, {u"noteShortcut"_s, u"⇧⌘X"_s}}),
        row("configureArguments",
            ConfigureArguments{.styleId = u"concise"_s, .styleName = u"Concise"_s, .prompt = u"Be brief."_s,
                               .requireOnDeviceSpeech = false, .automaticallyPaste = true,
                               .cleanupModelId = u"qwen35-2b-general"_s, .cleanupModelName = u"Qwen3.5 2B"_s,
                               .transcriptionModelId = u"whisper-large-v3-turbo-q5"_s,
                               .transcriptionLanguage = u"zh"_s,
                               .dictationShortcut = ShortcutBinding{2, 9, u"D"_s}.toMap(),
                               .noteShortcut = ShortcutBinding::defaultNote().toMap()},
            {{u"styleId"_s, u"concise"_s}, {u"styleName"_s, u"Concise"_s}, {u"prompt"_s, u"Be brief."_s},
             {u"requireOnDeviceSpeech"_s, false}, {u"automaticallyPaste"_s, true},
             {u"cleanupModelId"_s, u"qwen35-2b-general"_s}, {u"cleanupModelName"_s, u"Qwen3.5 2B"_s},
             {u"transcriptionModelId"_s, u"whisper-large-v3-turbo-q5"_s}, {u"transcriptionLanguage"_s, u"zh"_s},
             {u"dictationShortcut"_s, ValueMap{{u"keyCode"_s, 2}, {u"modifiers"_s, 9}, {u"keyLabel"_s, u"D"_s}}},
             {u"noteShortcut"_s, ValueMap{{u"keyCode"_s, 7}, {u"modifiers"_s, 3}, {u"keyLabel"_s, u"X"_s}}}}),
        row("localTranscriptionRequest",
            LocalTranscriptionRequest{u"/data/Recordings/voice-1.wav"_s, u"whisper-large-v3-turbo-q5"_s},
            {{u"audioPath"_s, u"/data/Recordings/voice-1.wav"_s}, {u"modelId"_s, u"whisper-large-v3-turbo-q5"_s}}),
        row("localCleanupRequest",
            LocalCleanupRequest{u"so um hello"_s, u"qwen35-2b-general"_s, u"Qwen3.5 2B"_s, u"concise"_s,
                                u"Concise"_s},
            {{u"transcript"_s, u"so um hello"_s}, {u"modelId"_s, u"qwen35-2b-general"_s},
             {u"modelName"_s, u"Qwen3.5 2B"_s}, {u"styleId"_s, u"concise"_s}, {u"styleName"_s, u"Concise"_s}}),
        row("localTranscriptionReplyTranscribed", LocalTranscriptionReply::transcribed(u"Hello world"_s),
            {{u"success"_s, true}, {u"text"_s, u"Hello world"_s}}),
        row("localCleanupReplyCleaned",
            LocalCleanupReply::cleaned(u"Hello."_s, u"qwen35-2b-general"_s, u"Qwen3.5 2B"_s, 42, 12.5),
            {{u"success"_s, true}, {u"text"_s, u"Hello."_s}, {u"modelId"_s, u"qwen35-2b-general"_s},
             {u"modelName"_s, u"Qwen3.5 2B"_s}, {u"totalTokens"_s, 42}, {u"tokensPerSecond"_s, 12.5}}),
        row("shortcutCaptureAccepted", ShortcutCaptureResult::accepted({2, 9, u"D"_s}),
            {{u"valid"_s, true}, {u"keyCode"_s, 2}, {u"modifiers"_s, 9}, {u"keyLabel"_s, u"D"_s}}),
        row("transcribeWithParakeetArguments",
            TranscribeWithParakeetArguments{u"/data/Models/parakeet"_s, u"/data/Recordings/voice-1.wav"_s, u"en"_s},
            {{u"modelPath"_s, u"/data/Models/parakeet"_s}, {u"audioPath"_s, u"/data/Recordings/voice-1.wav"_s},
             {u"language"_s, u"en"_s}}),
    };
}

// Forms with a key whose value is what its absence reads as ("success" false, a null statistic).
std::vector<RecordCase> partialForms() {
    // These rows would fail ReadsEveryKey: a failed reply without "success" still reads as failed,
    // and a null "totalTokens" reads the same as none. They still go through the write and
    // round-trip tests, which require the missing statistics to be written as explicit nulls
    // instead of being left out.
    return {
        row("localTranscriptionReplyFailed",
            LocalTranscriptionReply::failed(u"Bad state: The recorded audio file is missing."_s),
            {{u"success"_s, false}, {u"error"_s, u"Bad state: The recorded audio file is missing."_s}}),
        row("localCleanupReplyWithoutStatistics",
            LocalCleanupReply::cleaned(u"Hello."_s, u"qwen35-2b-general"_s, u"Qwen3.5 2B"_s, std::nullopt,
                                       std::nullopt),
            {{u"success"_s, true}, {u"text"_s, u"Hello."_s}, {u"modelId"_s, u"qwen35-2b-general"_s},
             {u"modelName"_s, u"Qwen3.5 2B"_s}, {u"totalTokens"_s, null}, {u"tokensPerSecond"_s, null}}),
        row("localCleanupReplyFailed", LocalCleanupReply::failed(u"The local cleanup service is unavailable."_s),
            {{u"success"_s, false}, {u"error"_s, u"The local cleanup service is unavailable."_s}}),
        row("shortcutCaptureRefused", ShortcutCaptureResult::refused(u"That shortcut is taken."_s),
            {{u"valid"_s, false}, {u"message"_s, u"That shortcut is taken."_s}}),
    };
}

std::vector<RecordCase> everyForm() {
    std::vector<RecordCase> forms = fullForms();
    // The temporary vector lives until the loop ends, so its rows can be moved out instead of
    // copied.
    for (RecordCase &form : partialForms()) forms.push_back(std::move(form));
    return forms;
}

INSTANTIATE_TEST_SUITE_P(EveryRecord, ProtocolRecordWireForm, ::testing::ValuesIn(everyForm()), test::CaseName());
// Only the full forms run here. The derived fixture is a suite of its own, so the tests written
// for ProtocolRecordWireForm are not repeated for it.
INSTANTIATE_TEST_SUITE_P(EveryRecord, ProtocolRecordFullForm, ::testing::ValuesIn(fullForms()), test::CaseName());

// How each record reads a map the other side did not write in full.
class ProtocolRecordReading : public ::testing::TestWithParam<RecordCase> {};

// Checks reading only. Many of these maps would not come back from toMap() unchanged, since a
// value such as the phase "paused" is replaced while reading.
TEST_P(ProtocolRecordReading, FollowsTheProtocolsRule) {
    EXPECT_TRUE(GetParam().readsAsRecord(throughTheCodec(GetParam().wire)));
}

// Tolerance differs by record. CaptureEvent takes the integer 30 as the rate 30.0, while
// LocalCleanupReply drops both a "tokensPerSecond" of 12 and a "totalTokens" of 4.0. Names are
// matched by exact case, so the mode "Note" becomes dictation. Most mistyped values in the other
// records read as absent, and a reply marked successful but lacking its text equals a
// default-constructed reply.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProtocolRecordReading,
    ::testing::Values(
        row("unknownPhaseIsIdle", CaptureEvent{.phase = CapturePhase::idle}, {{u"phase"_s, u"paused"_s}}),
        row("modeOtherThanNoteIsDictation",
            CaptureEvent{.phase = CapturePhase::recording, .mode = CaptureKind::dictation},
            {{u"phase"_s, u"recording"_s}, {u"mode"_s, u"Note"_s}}),
        row("nullIsAbsent", CaptureEvent{.phase = CapturePhase::complete},
            {{u"phase"_s, u"complete"_s}, {u"durationMs"_s, null}, {u"transcript"_s, null}}),
        row("integerRateIsAReal", CaptureEvent{.phase = CapturePhase::complete, .tokensPerSecond = 30.0},
            {{u"phase"_s, u"complete"_s}, {u"tokensPerSecond"_s, 30}}),
        row("emptyPermissionReportIsUnknown", PermissionReport{}, {}),
        row("unknownStatusesAndWrongKindsAreUnknown", PermissionReport{},
            {{u"microphone"_s, u"granted"_s}, {u"speech"_s, 1}, {u"foundationModel"_s, true},
             {u"onDeviceSpeech"_s, u"yes"_s}}),
        row("configureKeysOfAnotherKindAreUnset", ConfigureArguments{},
            {{u"styleId"_s, 3}, {u"requireOnDeviceSpeech"_s, u"yes"_s}, {u"noteShortcut"_s, u"⇧⌘X"_s}}),
        row("cleanupRequestWithoutOptionalKeys", LocalCleanupRequest{.transcript = u"hi"_s},
            {{u"transcript"_s, u"hi"_s}}),
        row("transcriptionRequestPathOfAnotherKindIsEmpty", LocalTranscriptionRequest{.modelId = u"m"_s},
            {{u"audioPath"_s, 3}, {u"modelId"_s, u"m"_s}}),
        row("successWithoutTextIsAFailure", LocalTranscriptionReply{}, {{u"success"_s, true}}),
        row("successThatIsNoBooleanIsAFailure", LocalTranscriptionReply::failed(u"e"_s),
            {{u"success"_s, u"true"_s}, {u"text"_s, u"x"_s}, {u"error"_s, u"e"_s}}),
        row("statisticsOnlyAsTheLibrarySendsThem", LocalCleanupReply{.text = u"t"_s},
            {{u"success"_s, true}, {u"text"_s, u"t"_s}, {u"totalTokens"_s, 4.0}, {u"tokensPerSecond"_s, 12}}),
        row("shortcutCaptureWithoutValidIsRefused", ShortcutCaptureResult::refused(u"Taken."_s),
            {{u"valid"_s, u"yes"_s}, {u"message"_s, u"Taken."_s}}),
        row("acceptedShortcutWithoutLabelHasNoBinding", ShortcutCaptureResult{.valid = true},
            {{u"valid"_s, true}, {u"keyCode"_s, 2}, {u"modifiers"_s, 9}, {u"keyLabel"_s, u""_s}}),
        row("parakeetLanguageDefaultsToAuto",
            TranscribeWithParakeetArguments{.modelPath = u"/m"_s, .language = u"auto"_s},
            {{u"modelPath"_s, u"/m"_s}, {u"audioPath"_s, 3}, {u"language"_s, null}})),
    test::CaseName());

// CaptureEvent is strict where other records are lenient: a missing phase or a value of the wrong
// kind throws. An unknown phase name is still accepted and reads as idle, as the rules table
// shows, because it is at least text.
TEST(CaptureEvent, NeedsAPhaseAndEveryValueOfItsKind) {
    ValueMap withoutPhase = completeEvent;
    withoutPhase.erase(u"phase"_s);
    EXPECT_THROW(CaptureEvent::fromMap(withoutPhase), FormatException);

    for (const auto &[key, value] : completeEvent) {
        ValueMap wrong = completeEvent;
        // Picks a replacement of a different kind for each entry: text becomes the number 5, and
        // anything else becomes the text "5". So "phase" turns into 5 and "durationMs" turns from
        // 2300 into "5". The key already exists, so the assignment replaces its value.
        wrong.insert_or_assign(key, value.isText() ? Value(5) : Value(u"5"_s));
        EXPECT_THROW(CaptureEvent::fromMap(wrong), FormatException) << key.toStdString();
    }
}

// Checks each name in both directions, so that writing and parsing cannot drift apart. A new phase
// or status needs a row here; nothing in this test notices one that is left out.
TEST(ProtocolNames, EveryPhaseAndStatusHasItsWireName) {
    const std::pair<CapturePhase, QString> phases[] = {
        {CapturePhase::idle, u"idle"_s},
        {CapturePhase::recording, u"recording"_s},
        {CapturePhase::transcribing, u"transcribing"_s},
        {CapturePhase::cleaning, u"cleaning"_s},
        {CapturePhase::choosing, u"choosing"_s},
        {CapturePhase::processing, u"processing"_s},
        {CapturePhase::complete, u"complete"_s},
        {CapturePhase::noSpeech, u"noSpeech"_s},
        {CapturePhase::permissionRequired, u"permissionRequired"_s},
        {CapturePhase::error, u"error"_s},
    };
    for (const auto &[phase, name] : phases) {
        EXPECT_EQ(capturePhaseName(phase), name);
        EXPECT_EQ(capturePhaseFromName(name), phase) << name.toStdString();
    }
    // Parsing is case-sensitive, and an unrecognised phase gives no value. The fallback to idle is
    // therefore applied later, when the event is read.
    EXPECT_FALSE(capturePhaseFromName(u"Complete"_s).has_value());

    const std::pair<PermissionStatus, QString> statuses[] = {
        {PermissionStatus::notDetermined, u"notDetermined"_s},
        {PermissionStatus::restricted, u"restricted"_s},
        {PermissionStatus::denied, u"denied"_s},
        {PermissionStatus::authorized, u"authorized"_s},
        {PermissionStatus::unknown, u"unknown"_s},
    };
    for (const auto &[status, name] : statuses) {
        EXPECT_EQ(permissionStatusName(status), name);
        EXPECT_EQ(permissionStatusFromName(name), status) << name.toStdString();
    }
    // Unlike phases, an unrecognised status comes back as `unknown` directly, so callers cannot
    // tell it from a host that really sent "unknown".
    EXPECT_EQ(permissionStatusFromName(u"Authorized"_s), PermissionStatus::unknown);
}

}  // namespace
