#include "ModelErrors.h"

#include "base/FormatBytes.h"

namespace quillory {

using namespace Qt::StringLiterals;

DownloadJobCancelled::DownloadJobCancelled() : Exception(u"The model download was cancelled."_s) {}

InsufficientStorageException::InsufficientStorageException(qint64 requiredBytes, qint64 availableBytes)
    : Exception(u"Not enough storage. "_s + formatBytes(requiredBytes) + u" is required, but only "_s
                + formatBytes(availableBytes) + u" is available."_s),
      m_requiredBytes(requiredBytes), m_availableBytes(availableBytes) {}

}  // namespace quillory
