#pragma once

#include <QString>

namespace quillory {

// A byte count in decimal units: "999 B", "2 KB", "574 MB", "1.17 GB", "12.3 MB".
QString formatBytes(qint64 bytes);

}  // namespace quillory
