#pragma once

#include <QString>

namespace quillory {

// Extracts a ZIP archive into `destination` without ever writing outside it:
// entries with absolute paths or ".." components, and links that point out of
// the destination, stop the extraction with an error. Blocking: call it from a
// worker thread. Throws StateError with a message that names the problem.
void extractArchiveSafely(const QString &archive, const QString &destination);

}  // namespace quillory
