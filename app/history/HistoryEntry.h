#pragma once

#include "base/DateTime.h"
#include "channel/CaptureKind.h"
#include "channel/Value.h"

#include <QString>

#include <optional>

namespace quillory {

// One finished capture as kept in the history database. The map form is the
// database row, keyed by column name.
struct HistoryEntry {
    QString id;
    DateTime createdAt;
    CaptureKind kind = CaptureKind::dictation;
    std::optional<QString> audioPath;
    QString rawTranscript;   // before cleanup
    QString finalText;       // what was delivered
    QString styleId;
    QString styleName;
    qint64 durationMs = 0;   // length of the recording
    bool modelUsed = false;  // a cleanup model produced finalText
    qint64 transcriptionDurationMs = 0;
    qint64 cleanupDurationMs = 0;
    std::optional<qint64> totalTokens;
    std::optional<double> tokensPerSecond;
    std::optional<QString> cleanupModelId;
    std::optional<QString> cleanupModelName;

    // Throws FormatException when a required column is missing or a value has the
    // wrong kind, and when "created_at" is no ISO-8601 date-time.
    static HistoryEntry fromMap(const ValueMap &row);
    ValueMap toMap() const;

    // Words of the final text: the non-empty pieces between runs of white space.
    int wordCount() const;

    friend bool operator==(const HistoryEntry &, const HistoryEntry &) = default;
};

}  // namespace quillory

// Every member moves by plain memory copy, so long lists grow without copying entries.
Q_DECLARE_TYPEINFO(quillory::HistoryEntry, Q_RELOCATABLE_TYPE);
