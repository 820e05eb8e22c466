#pragma once

#include <QString>

#include <optional>

namespace quillory {

// An advisory lock (flock) on a lock file, held until the object is destroyed,
// that coordinates Quillory processes sharing one data folder. Two FileLocks on
// the same file exclude each other even inside one process. The lock file is
// created when missing and never deleted (deleting it would let two holders
// lock two different files).
class FileLock {
public:
    // Waits until the lock is free. Throws FileSystemException.
    static FileLock acquire(const QString &path);
    // Nothing when another holder has it. Throws FileSystemException.
    static std::optional<FileLock> tryAcquire(const QString &path);

    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : m_fd(fd) {}
    static int open(const QString &path);

    int m_fd = -1;
};

}  // namespace quillory
