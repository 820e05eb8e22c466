#pragma once

#include "styles/CleanupStyle.h"

#include <QList>
#include <QString>

namespace quillory {

// The five built-in styles, in display order: none, clear, concise,
// professional, structured-note.
const QList<CleanupStyle> &builtInCleanupStyles();
// The built-in style with that id, or null.
const CleanupStyle *findBuiltInCleanupStyle(const QString &id);

// The system message sent with every local cleanup.
const QString &localCleanupSystemPrompt();
// The user message: the style's instruction, then the transcript.
QString localCleanupUserPrompt(const QString &stylePrompt, const QString &transcript);

}  // namespace quillory
