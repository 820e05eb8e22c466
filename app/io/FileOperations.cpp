#include "FileOperations.h"

#include "channel/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>

namespace quillory {

using namespace Qt::StringLiterals;

qint64 fileLength(const QString &path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

void removeFileIfExists(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    if (!QFile::remove(path)) throw FileSystemException(u"Cannot delete file"_s, path, errno);
}

void removeTree(const QString &path) {
    std::error_code error;
    std::filesystem::remove_all(QFile::encodeName(path).toStdString(), error);
    if (error) throw FileSystemException(u"Cannot delete"_s, path, error.value());
}

}  // namespace quillory
