#pragma once

#include <QString>

namespace quillory {

// What a capture produces: text typed into the frontmost application, or an audio note.
enum class CaptureKind { dictation, note };

// `note` exactly for the text "note"; `dictation` for every other text.
CaptureKind captureKindFromStorage(const QString &text);
// "dictation" or "note": the storage and wire form.
QString captureKindName(CaptureKind kind);

}  // namespace quillory
