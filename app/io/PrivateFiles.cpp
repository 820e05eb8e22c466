#include "quillory/PrivateFiles.h"

#include "channel/Errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace quillory::PrivateFiles {

using namespace Qt::StringLiterals;

namespace {

struct Failure {
    QString path;
    int error;
};

std::optional<Failure> createFolders(const QString &path) {
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // Each folder above, from the top, so that every one this creates gets the mode.
    qsizetype next = 1;
    while (next > 0) {
        next = absolute.indexOf(u'/', next + 1);
        const QString folder = next < 0 ? absolute : absolute.left(next);
        if (::mkdir(QFile::encodeName(folder).constData(), folderMode) != 0 && errno != EEXIST) {
            return Failure{folder, errno};
        }
    }
    struct stat status {};
    if (::stat(QFile::encodeName(absolute).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return Failure{absolute, ENOTDIR};
    }
    return std::nullopt;
}

}  // namespace

void makeFolder(const QString &path) {
    if (const auto failure = createFolders(path)) {
        throw FileSystemException(u"Cannot create directory"_s, failure->path, failure->error);
    }
}

bool tryMakeFolder(const QString &path) { return !createFolders(path); }

bool restrict(const QString &path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0) return errno == ENOENT;
    if (S_ISLNK(status.st_mode) || (status.st_mode & 077) == 0) return true;
    return ::chmod(encoded.constData(), status.st_mode & 07700) == 0;
}

QStringList restrictTree(const QString &path) {
    QStringList kept;
    if (!restrict(path)) kept << path;
    // Links are neither followed nor changed.
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString entry = entries.next();
        if (!restrict(entry)) kept << entry;
    }
    return kept;
}

}  // namespace quillory::PrivateFiles
