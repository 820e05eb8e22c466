#pragma once

#include <QString>

namespace quillory {

// The SHA-256 of a file's bytes as 64 lowercase hexadecimal digits, read in
// large blocks. Blocking: call it from a worker thread. Throws FileSystemException.
QString sha256OfFile(const QString &path);

}  // namespace quillory
