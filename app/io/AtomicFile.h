#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillory {

// Replaces `path` with `contents` so that a reader sees the old file or the new
// one, never a half-written one: a sibling "<path>.<random>.tmp" of its own is
// written, flushed to disk and renamed over `path`, so that two writers (two
// processes) never share a temporary file. The temporary file is removed on any
// failure. Creates the parent directory. Throws FileSystemException.
void writeFileAtomically(const QString &path, const QByteArray &contents);

// Temporary siblings of `path` that an interrupted writer left behind.
QStringList atomicWriteLeftovers(const QString &path);

// The JSON object in a file; nothing when the file is missing, unreadable, not
// JSON or not an object. Never throws.
std::optional<nlohmann::ordered_json> readJsonObject(const QString &path);
// The object as compact JSON, written atomically.
void writeJsonAtomically(const QString &path, const nlohmann::ordered_json &object);

}  // namespace quillory
