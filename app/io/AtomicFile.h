#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillory {

// Replaces `path` with `contents` so that a reader sees the old file or the new
// one, never a half-written one: "<path>.tmp" is written, flushed to disk and
// renamed over `path`. Creates the parent directory. Throws FileSystemException.
void writeFileAtomically(const QString &path, const QByteArray &contents);

// The JSON object in a file; nothing when the file is missing, unreadable, not
// JSON or not an object. Never throws.
std::optional<nlohmann::ordered_json> readJsonObject(const QString &path);
// The object as compact JSON, written atomically.
void writeJsonAtomically(const QString &path, const nlohmann::ordered_json &object);

}  // namespace quillory
