#include "Sha256File.h"

#include "core/Errors.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>

namespace quillory {

using namespace Qt::StringLiterals;

QString sha256OfFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw FileSystemException(u"Cannot open file"_s, path, errno);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(4 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) throw FileSystemException(u"Cannot read file"_s, path, errno);
        if (read == 0) break;
        hash.addData(QByteArrayView(block.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace quillory
