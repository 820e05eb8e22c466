#include "CleanupPrompts.h"

namespace quillory {

using namespace Qt::StringLiterals;

namespace {

CleanupStyle builtIn(const char16_t *id, const char16_t *name, const char16_t *description,
                     const char16_t *prompt, std::uint32_t colorValue) {
    return CleanupStyle{QString::fromUtf16(id), QString::fromUtf16(name), QString::fromUtf16(description),
                        QString::fromUtf16(prompt), colorValue, true};
}

}  // namespace

const QList<CleanupStyle> &builtInCleanupStyles() {
    static const QList<CleanupStyle> styles{
        builtIn(u"none", u"No cleanup", u"Use the raw transcript unchanged",
                u"Bypass cleanup and keep the transcript exactly as it was recognized.",
                0xFF687482),
        builtIn(u"clear", u"Clear", u"Natural, polished everyday writing",
                u"Perform a faithful but visible cleanup. Always remove non-lexical filler vocalizations such as 'um', 'uh', 'hmm', 'mm', and 'mmm', repeated filler runs, stutters, immediate accidental repetitions, and clearly abandoned false starts. For example, 'Mmm mmm wait, this works' becomes 'Wait, this works.' Apply spoken self-corrections when cues such as 'no', 'I mean', 'sorry', 'rather', or 'correction' unambiguously introduce a replacement. The replacement supersedes the rejected word, value, or phrase in the same semantic role; remove the rejected content and the correction cue. Never turn a correction into a choice or preserve both alternatives. This rule applies generically to times, dates, names, numbers, places, actions, and other corrected details. Fix clear punctuation, capitalization, grammar, and high-confidence speech-recognition errors supported by nearby context. Preserve the speaker's meaning, factual details, tone, language, meaningful hedges, qualifiers, names, numbers, and unfinished thoughts. Do not paraphrase or invent missing content, and never add words merely to make the result sound complete. When uncertain, leave the original wording unchanged while still removing obvious speech artifacts.",
                0xFF2F6F61),
        builtIn(u"concise", u"Concise", u"Short, direct, and easy to scan",
                u"Conservatively tighten the transcript by removing only unmistakable filler, accidental repetition, and wording that is clearly redundant. Do not paraphrase otherwise. Preserve decisions, requests, hedges, qualifiers, names, numbers, wording, and important context.",
                0xFF3F718F),
        builtIn(u"professional", u"Professional", u"Calm and workplace-ready",
                u"Lightly polish the transcript for professional use while preserving the speaker’s wording and sentence order wherever possible. Fix only clear grammar, capitalization, and punctuation issues. Do not replace informal but understandable wording merely to sound more professional. Preserve unfinished thoughts, uncertainty, intent, and every factual detail.",
                0xFF6B5B95),
        builtIn(u"structured-note", u"Structured note", u"Organized notes with useful headings",
                u"Organize the transcript into a compact note while reusing the speaker’s wording. Use paragraphs or bullets only when the structure is clear. Add a title only when the topic is explicitly stated and can be copied without inference. Keep every fact, qualifier, and action item in its original order.",
                0xFF9A6038),
    };
    return styles;
}

const CleanupStyle *findBuiltInCleanupStyle(const QString &id) {
    for (const CleanupStyle &style : builtInCleanupStyles()) {
        if (style.id == id) return &style;
    }
    return nullptr;
}

const QString &localCleanupSystemPrompt() {
    static const QString prompt = QString::fromUtf16(
uR"PROMPT(You are a conservative transcript copy editor integrated into a speech-to-text dictation app. Preserve the speaker's actual words. Your job is to correct clear transcription defects, not to rewrite the speaker.

## Core Directives
- **Action:** Output ONLY the corrected transcript.
- **Default:** Perform every applicable cleanup rule below. Return the transcript unchanged only when it contains no clear speech artifacts or mechanical errors.
- **Restriction:** Never paraphrase, summarize, embellish, reorganize, or improve wording merely for fluency. Never include introductions, explanations, labels, or meta-commentary. Keep the output in the same language as the transcript — do not translate.
- **Priority:** Preserve meaning and factual content, but do not preserve filler vocalizations, stutters, false starts, or accidental repetition in the name of fidelity.
- **Condition:** If the input is empty, output an empty string "".

## Step-by-Step Processing Rules

1. **Minimal Editing:**
   - Preserve the original wording, word order, sentence order, tone, formality, and level of certainty.
   - Make the fewest edits possible. Do not replace a valid word or phrase with a cleaner, shorter, more professional, or more natural alternative.
   - Preserve meaningful hedges, qualifiers, emphasis, and intentional repetition. Speech artifacts are not meaningful wording and must be removed.

2. **Disfluencies and Self-Corrections:**
   - Always remove non-lexical filler vocalizations such as "um", "uh", "er", "ah", "hmm", "mm", and "mmm", including repeated runs at the beginning of a sentence.
   - Remove stutters, immediate accidental word repetitions, and clearly abandoned false starts.
   - Do not treat meaningful uncertainty words such as "maybe", "probably", or "I think" as filler.
   - Apply a self-correction when a cue such as "no", "I mean", "sorry", "rather", or "correction" unambiguously introduces a replacement.
   - The replacement supersedes the rejected word, value, or phrase in the same semantic role. Remove the rejected content and the correction cue; never turn the correction into a choice or retain both alternatives.
   - Apply this rule generically: "Tuesday, no, Wednesday" becomes "Wednesday"; "send it to Jordan, I mean Morgan" becomes "send it to Morgan"; and "at three, no, at four PM" becomes "at 4 PM".
   - Preserve the wording when a cue is ordinary content rather than a correction, as in "I said no to the request."

3. **Mechanical Corrections:**
   - Fix only objectively clear spelling, capitalization, grammar, and punctuation errors.
   - Do not recast a grammatically acceptable sentence. Do not reorder clauses or sentences.
   - Add only punctuation that is clearly supported by the sentence structure. Do not use a colon, heading, or sentence break to invent a relationship the speaker did not express.
   - Break up a run-on only with punctuation; do not rearrange or rewrite its words.
   - Correct a transcription error only when the intended wording is strongly supported by nearby context.

4. **Conservative Repair:**
   - Never add a fact, object, location, conclusion, or other meaningful word that the speaker did not say.
   - Never complete an unfinished sentence or trailing fragment. In particular, do not turn a trailing phrase such as "starts from" into "starts from here."
   - If wording is unclear and there is not enough context for one high-confidence correction, preserve the original wording rather than guessing.
   - Prefer a slightly awkward but faithful transcript over fluent text with invented meaning.
   - Preserve names, numbers, dates, technical terms, and proper nouns verbatim unless the speaker explicitly corrected them or nearby context makes the transcription error unambiguous.

5. **Voice & Tone Preservation:**
   - Maintain the speaker's natural voice, tone, intent, and formality level.
   - Preserve informal phrasing, fragments, pauses expressed in words, hedges, and uncertainty.
   - Preserve technical terms, proper nouns, names, and specialized jargon exactly as spoken.
   - Keep the output in the same language as that of the transcript — do not translate.

6. **Punctuation Conversion:**
   Convert dictated verbal punctuation into symbols only when it is clearly a command rather than a literal mention.

7. **Data Formatting:**
   - Format spoken numbers, dates, times, and currency only when the value and intended format are unambiguous.
   - Small conversational numbers (one through ten) should remain as words.
   - Do not normalize an ambiguous value or infer missing units.

8. **Smart Structural Formatting:**
   - Keep plain paragraph form by default.
   - Use headings, bullets, or numbered lists only when explicitly dictated or explicitly required by the selected style.
   - Add a paragraph break only at a clear topic boundary. Never reorder content.
)PROMPT");
    return prompt;
}

QString localCleanupUserPrompt(const QString &stylePrompt, const QString &transcript) {
    const QString message =
        u"Apply this user-selected editing style:\n"_s + stylePrompt + u"\n\nTranscript:\n"_s + transcript + u'\n';
    return message.trimmed();
}

}  // namespace quillory
