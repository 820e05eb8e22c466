#include "bridge/NativeCaptureEvent.h"
#include "bridge/PermissionSnapshot.h"
#include "channel/CaptureKind.h"
#include "channel/Errors.h"
#include "channel/ShortcutBinding.h"
#include "history/HistoryEntry.h"
#include "preferences/AppSettings.h"
#include "styles/CleanupStyle.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

TEST(CaptureKind, OnlyTheExactTextNoteIsANote) {
    EXPECT_EQ(captureKindFromStorage(u"note"_s), CaptureKind::note);
    for (const QString &text : {u"Note"_s, u""_s, u"dictation"_s, u" note"_s}) {
        EXPECT_EQ(captureKindFromStorage(text), CaptureKind::dictation) << text.toStdString();
    }
    EXPECT_EQ(captureKindName(CaptureKind::note), u"note"_s);
}

struct BindingMap {
    const char *name;
    ValueMap map;
    bool converts;
};

class ShortcutBindingFromMap : public ::testing::TestWithParam<BindingMap> {};

TEST_P(ShortcutBindingFromMap, FallsBackUnlessAllThreeValuesConvert) {
    const ShortcutBinding fallback{1, 2, u"F"_s};
    const ShortcutBinding binding = ShortcutBinding::fromMap(GetParam().map, fallback);
    if (GetParam().converts) {
        EXPECT_EQ(binding.keyCode, 7);
        EXPECT_EQ(binding.modifiers, 3);
        EXPECT_EQ(binding.keyLabel, u"X"_s);
    } else {
        EXPECT_EQ(binding.keyLabel, u"F"_s);
        EXPECT_EQ(binding, fallback);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, ShortcutBindingFromMap,
    ::testing::Values(
        BindingMap{"complete", {{u"keyCode"_s, 7}, {u"modifiers"_s, 3}, {u"keyLabel"_s, u"X"_s}}, true},
        BindingMap{"emptyLabel", {{u"keyCode"_s, 7}, {u"modifiers"_s, 3}, {u"keyLabel"_s, u""_s}}, false},
        BindingMap{"realKeyCode", {{u"keyCode"_s, 7.0}, {u"modifiers"_s, 3}, {u"keyLabel"_s, u"X"_s}}, false},
        BindingMap{"textModifiers", {{u"keyCode"_s, 7}, {u"modifiers"_s, u"3"_s}, {u"keyLabel"_s, u"X"_s}}, false},
        BindingMap{"missingLabel", {{u"keyCode"_s, 7}, {u"modifiers"_s, 3}}, false},
        BindingMap{"keyCodeBeyondInt", {{u"keyCode"_s, qint64(1) << 40}, {u"modifiers"_s, 3}, {u"keyLabel"_s, u"X"_s}},
                   false}),
    test::CaseName());

TEST(ShortcutBinding, LabelsAndIdentity) {
    // The stored labels keep the Mac's symbols; channel/Wording says what is shown.
    EXPECT_EQ(ShortcutBinding::defaultNote(), (ShortcutBinding{7, 3, u"X"_s}));
    EXPECT_EQ(ShortcutBinding::defaultDictation().keyLabel, u"Left ⌘"_s);
    const ShortcutBinding all{12, 15, u"Q"_s};

    const ShortcutBinding relabelled{55, 0, u"Command"_s};
    EXPECT_EQ(relabelled, ShortcutBinding::defaultDictation());
    const std::unordered_set<ShortcutBinding> set{relabelled, ShortcutBinding::defaultDictation()};
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(ShortcutBinding::fromMap(all.toMap(), {}).keyLabel, u"Q"_s);
}

TEST(AppSettings, CopyWithChangesOnlyTheGivenFields) {
    const AppSettings defaults;
    const AppSettings changed = defaults.copyWith({.keepAudio = false, .transcriptionLanguage = u"zh"_s});
    EXPECT_FALSE(changed.keepAudio);
    EXPECT_EQ(changed.transcriptionLanguage, u"zh"_s);
    EXPECT_TRUE(changed.requireOnDeviceSpeech);
    EXPECT_EQ(changed.selectedStyleId, u"clear"_s);
    EXPECT_EQ(changed.noteShortcut, ShortcutBinding::defaultNote());
    EXPECT_TRUE(defaults.keepAudio);
}

TEST(CleanupStyle, JsonFormHasTheSixKeysInOrder) {
    const CleanupStyle style{u"mine"_s, u"Mine"_s, u"Mine only"_s, u"Do it"_s, 0xFF2F6F61, false};
    EXPECT_EQ(style.toJson().dump(),
              R"({"id":"mine","name":"Mine","description":"Mine only","prompt":"Do it","colorValue":4281298785,"isBuiltIn":false})");
    EXPECT_EQ(CleanupStyle::fromJson(style.toJson()), style);

    auto withoutBuiltIn = style.toJson();
    withoutBuiltIn.erase("isBuiltIn");
    EXPECT_FALSE(CleanupStyle::fromJson(withoutBuiltIn).isBuiltIn);
    withoutBuiltIn["isBuiltIn"] = nullptr;
    EXPECT_FALSE(CleanupStyle::fromJson(withoutBuiltIn).isBuiltIn);

    const CleanupStyle renamed = style.copyWith({.name = u"Other"_s, .isBuiltIn = true});
    EXPECT_EQ(renamed.id, style.id);
    EXPECT_EQ(renamed.colorValue, style.colorValue);
    EXPECT_EQ(renamed.name, u"Other"_s);
    EXPECT_TRUE(renamed.isBuiltIn);
}

TEST(CleanupStyle, MalformedJsonFails) {
    const auto valid = CleanupStyle{u"a"_s, u"A"_s, u"d"_s, u"p"_s, 1, false}.toJson();
    for (const char *key : {"id", "name", "description", "prompt", "colorValue"}) {
        auto missing = valid;
        missing.erase(key);
        EXPECT_THROW(CleanupStyle::fromJson(missing), FormatException) << key;
        auto wrongType = valid;
        wrongType[key] = key == std::string("colorValue") ? nlohmann::ordered_json("red") : nlohmann::ordered_json(5);
        EXPECT_THROW(CleanupStyle::fromJson(wrongType), FormatException) << key;
    }
    auto negativeColour = valid;
    negativeColour["colorValue"] = -1;
    EXPECT_THROW(CleanupStyle::fromJson(negativeColour), FormatException);
}

ValueMap completeRow() {
    return HistoryEntry{
        .id = u"1741079727000000-42"_s,
        .createdAt = DateTime::parse(u"2025-03-04T09:15:27Z"_s),
        .kind = CaptureKind::note,
        .audioPath = u"/tmp/voice-1.wav"_s,
        .rawTranscript = u"um hello"_s,
        .finalText = u"Hello."_s,
        .styleId = u"clear"_s,
        .styleName = u"Clear"_s,
        .durationMs = 2300,
        .modelUsed = true,
        .transcriptionDurationMs = 850,
        .cleanupDurationMs = 1230,
        .totalTokens = 42,
        .tokensPerSecond = 12.5,
        .cleanupModelId = u"qwen35-2b-general"_s,
        .cleanupModelName = u"Qwen"_s,
    }
        .toMap();
}

TEST(HistoryEntry, MapFormIsTheDatabaseRow) {
    const ValueMap row = completeRow();
    EXPECT_EQ(valueAt(row, u"created_at"_s), Value(u"2025-03-04T09:15:27.000Z"_s));
    EXPECT_EQ(valueAt(row, u"kind"_s), Value(u"note"_s));
    EXPECT_EQ(valueAt(row, u"model_used"_s), Value(1));
    EXPECT_EQ(row.size(), 16u);
    EXPECT_EQ(HistoryEntry::fromMap(row).toMap(), row);
}

TEST(HistoryEntry, ReadsLenientColumnsAndRejectsBrokenRows) {
    ValueMap row = completeRow();
    row[u"model_used"_s] = 2;
    row[u"transcription_duration_ms"_s] = Value();
    row[u"tokens_per_second"_s] = 12;
    row[u"total_tokens"_s] = Value();
    const HistoryEntry entry = HistoryEntry::fromMap(row);
    EXPECT_FALSE(entry.modelUsed);
    EXPECT_EQ(entry.transcriptionDurationMs, 0);
    EXPECT_EQ(entry.tokensPerSecond, 12.0);
    EXPECT_FALSE(entry.totalTokens.has_value());

    for (const QString &required : {u"id"_s, u"raw_transcript"_s, u"duration_ms"_s, u"model_used"_s}) {
        ValueMap broken = completeRow();
        broken[required] = Value();
        EXPECT_THROW(HistoryEntry::fromMap(broken), FormatException) << required.toStdString();
    }
    ValueMap badDate = completeRow();
    badDate[u"created_at"_s] = u"last tuesday"_s;
    EXPECT_THROW(HistoryEntry::fromMap(badDate), FormatException);
}

TEST(HistoryEntry, WordCountSplitsOnRunsOfWhiteSpace) {
    HistoryEntry entry;
    entry.finalText = u"  two \n words\t "_s;
    EXPECT_EQ(entry.wordCount(), 2);
    entry.finalText = u""_s;
    EXPECT_EQ(entry.wordCount(), 0);
    entry.finalText = u" \n\t "_s;
    EXPECT_EQ(entry.wordCount(), 0);
    entry.finalText = u"one"_s;
    EXPECT_EQ(entry.wordCount(), 1);
}

TEST(PermissionSnapshot, DefaultsAndReadiness) {
    const PermissionSnapshot empty = PermissionSnapshot::fromMap({});
    EXPECT_EQ(empty.microphone, PermissionSnapshot::Status::unknown);
    EXPECT_EQ(empty.foundationModel, u"unknown"_s);
    EXPECT_FALSE(empty.onDeviceSpeech);
    EXPECT_FALSE(empty.coreReady());

    const PermissionSnapshot initial = PermissionSnapshot::initial();
    EXPECT_EQ(initial.microphone, PermissionSnapshot::Status::notDetermined);
    EXPECT_EQ(initial.accessibility, PermissionSnapshot::Status::denied);

    const PermissionSnapshot ready = PermissionSnapshot::fromMap(
        {{u"microphone"_s, u"authorized"_s}, {u"speech"_s, u"authorized"_s}, {u"accessibility"_s, u"denied"_s},
         {u"onDeviceSpeech"_s, true}, {u"dictationShortcut"_s, u"Left ⌘"_s}});
    EXPECT_TRUE(ready.coreReady());
    EXPECT_FALSE(ready.accessibilityReady());
    EXPECT_TRUE(ready.onDeviceSpeech);
}

TEST(NativeCaptureEvent, ConvertsACompleteEvent) {
    const NativeCaptureEvent event = NativeCaptureEvent::fromMap({
        {u"phase"_s, u"complete"_s},
        {u"recordingActive"_s, false},
        {u"transcript"_s, u"raw"_s},
        {u"finalText"_s, u"Final."_s},
        {u"durationMs"_s, 2300},
        {u"tokensPerSecond"_s, 30},
        {u"modelUsed"_s, true},
        {u"inserted"_s, true},
        {u"createdAt"_s, u"2025-03-04T09:15:27Z"_s},
    });
    EXPECT_EQ(event.phase, protocol::CapturePhase::complete);
    EXPECT_EQ(event.durationMs, 2300);
    EXPECT_EQ(event.tokensPerSecond, 30.0);
    EXPECT_EQ(event.recordingActive, false);
    EXPECT_FALSE(event.message.has_value());
    ASSERT_TRUE(event.createdAt.has_value());
    EXPECT_EQ(event.createdAt->toUtcIso8601(), u"2025-03-04T09:15:27.000Z"_s);
}

TEST(NativeCaptureEvent, UnparsableDateIsNullButWrongTypesFail) {
    const auto event = NativeCaptureEvent::fromMap({{u"phase"_s, u"idle"_s}, {u"createdAt"_s, u"no date"_s}});
    EXPECT_FALSE(event.createdAt.has_value());

    const ValueMap wrong[] = {
        {{u"phase"_s, u"complete"_s}, {u"durationMs"_s, u"1200"_s}},
        {{u"phase"_s, u"complete"_s}, {u"inserted"_s, u"yes"_s}},
        {{u"phase"_s, u"recording"_s}, {u"recordingActive"_s, 1}},
        {{u"phase"_s, 3}},
        {{u"transcript"_s, u"no phase"_s}},
    };
    for (const ValueMap &map : wrong) EXPECT_THROW(NativeCaptureEvent::fromMap(map), FormatException);
}

}  // namespace
