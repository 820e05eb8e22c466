#pragma once

#include "channel/Errors.h"
#include "quillory/DownloadJobCancelled.h"

namespace quillory {

// "Not enough storage. <required> is required, but only <available> is available."
class InsufficientStorageException : public Exception {
public:
    InsufficientStorageException(qint64 requiredBytes, qint64 availableBytes);
    qint64 requiredBytes() const { return m_requiredBytes; }
    qint64 availableBytes() const { return m_availableBytes; }

private:
    qint64 m_requiredBytes;
    qint64 m_availableBytes;
};

// The free space could not be determined; the message is the display text.
class StorageCheckException : public Exception {
public:
    explicit StorageCheckException(const QString &message) : Exception(message) {}
};

}  // namespace quillory
