#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillory::test {

// Writes a ZIP archive entry by entry, including entries no sane archiver would
// make (absolute paths, "..", links out of the folder).
struct ZipEntry {
    QString path;
    QByteArray contents;
    QString symlinkTarget;  // non-empty: the entry is a symbolic link
    bool directory = false;
};

void writeZip(const QString &path, const QList<ZipEntry> &entries);

}  // namespace quillory::test
