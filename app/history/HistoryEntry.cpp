#include "HistoryEntry.h"

#include "channel/TypedFields.h"

namespace quillory {

using namespace Qt::StringLiterals;

namespace {
template <typename T>
Value optionalValue(const std::optional<T> &value) {
    return value ? Value(*value) : Value();
}
}  // namespace

HistoryEntry HistoryEntry::fromMap(const ValueMap &row) {
    const TypedFields fields(row, u"History entry"_s);
    HistoryEntry entry;
    entry.id = fields.requiredText(u"id"_s);
    entry.createdAt = DateTime::parse(fields.requiredText(u"created_at"_s));
    entry.kind = captureKindFromStorage(fields.optionalText(u"kind"_s).value_or(QString()));
    entry.audioPath = fields.optionalText(u"audio_path"_s);
    entry.rawTranscript = fields.requiredText(u"raw_transcript"_s);
    entry.finalText = fields.requiredText(u"final_text"_s);
    entry.styleId = fields.requiredText(u"style_id"_s);
    entry.styleName = fields.requiredText(u"style_name"_s);
    entry.durationMs = fields.requiredInt(u"duration_ms"_s);
    entry.modelUsed = fields.requiredInt(u"model_used"_s) == 1;
    entry.transcriptionDurationMs = fields.optionalInt(u"transcription_duration_ms"_s).value_or(0);
    entry.cleanupDurationMs = fields.optionalInt(u"cleanup_duration_ms"_s).value_or(0);
    entry.totalTokens = fields.optionalInt(u"total_tokens"_s);
    entry.tokensPerSecond = fields.optionalNumber(u"tokens_per_second"_s);
    entry.cleanupModelId = fields.optionalText(u"cleanup_model_id"_s);
    entry.cleanupModelName = fields.optionalText(u"cleanup_model_name"_s);
    return entry;
}

ValueMap HistoryEntry::toMap() const {
    return {
        {u"id"_s, id},
        {u"created_at"_s, createdAt.toUtcIso8601()},
        {u"kind"_s, captureKindName(kind)},
        {u"audio_path"_s, optionalValue(audioPath)},
        {u"raw_transcript"_s, rawTranscript},
        {u"final_text"_s, finalText},
        {u"style_id"_s, styleId},
        {u"style_name"_s, styleName},
        {u"duration_ms"_s, durationMs},
        {u"model_used"_s, modelUsed ? 1 : 0},
        {u"transcription_duration_ms"_s, transcriptionDurationMs},
        {u"cleanup_duration_ms"_s, cleanupDurationMs},
        {u"total_tokens"_s, optionalValue(totalTokens)},
        {u"tokens_per_second"_s, optionalValue(tokensPerSecond)},
        {u"cleanup_model_id"_s, optionalValue(cleanupModelId)},
        {u"cleanup_model_name"_s, optionalValue(cleanupModelName)},
    };
}

int HistoryEntry::wordCount() const {
    int words = 0;
    bool inWord = false;
    for (const QChar c : finalText) {
        const bool space = c.isSpace();
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

}  // namespace quillory
