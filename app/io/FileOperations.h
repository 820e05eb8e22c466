#pragma once

#include <QString>

namespace quillory {

// Length of a regular file; 0 when there is none.
qint64 fileLength(const QString &path);
// Deletes a file (or a link itself) when it exists. Throws FileSystemException.
void removeFileIfExists(const QString &path);
// Deletes a directory tree. A symbolic link inside (or at `path`) is removed
// itself; what it points to is never touched. Throws FileSystemException.
void removeTree(const QString &path);

}  // namespace quillory
