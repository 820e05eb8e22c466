#include "AtomicFile.h"

#include "channel/Errors.h"
#include "io/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace quillory {

using namespace Qt::StringLiterals;

void writeFileAtomically(const QString &path, const QByteArray &contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString temporary = path + u".tmp"_s;
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw FileSystemException(u"Cannot create file"_s, temporary, errno);
    }
    if (file.write(contents) != contents.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        const int error = errno;
        file.remove();
        throw FileSystemException(u"Cannot write file"_s, temporary, error);
    }
    file.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        throw FileSystemException(u"Cannot rename file"_s, temporary, error);
    }
}

std::optional<nlohmann::ordered_json> readJsonObject(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    try {
        nlohmann::ordered_json json = JsonReader::parse(bytes);
        if (json.is_object()) return json;
    } catch (const FormatException &) {
        // malformed: absent
    }
    return std::nullopt;
}

void writeJsonAtomically(const QString &path, const nlohmann::ordered_json &object) {
    writeFileAtomically(path, QByteArray::fromStdString(object.dump()));
}

}  // namespace quillory
