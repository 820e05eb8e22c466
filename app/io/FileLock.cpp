#include "FileLock.h"

#include "channel/Errors.h"
#include "quillory/PrivateFiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace quillory {

using namespace Qt::StringLiterals;

int FileLock::open(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, PrivateFiles::fileMode);
    if (fd < 0) throw FileSystemException(u"Cannot open file"_s, path, errno);
    return fd;
}

FileLock FileLock::acquire(const QString &path) {
    const int fd = open(path);
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        throw FileSystemException(u"Cannot lock file"_s, path, error);
    }
    return FileLock(fd);
}

std::optional<FileLock> FileLock::tryAcquire(const QString &path) {
    const int fd = open(path);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw FileSystemException(u"Cannot lock file"_s, path, error);
}

FileLock::FileLock(FileLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock &FileLock::operator=(FileLock &&other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing the last descriptor releases the lock
}

}  // namespace quillory
