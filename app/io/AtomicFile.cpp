#include "AtomicFile.h"

#include "channel/Errors.h"
#include "io/JsonReader.h"
#include "quillory/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace quillory {

using namespace Qt::StringLiterals;

namespace {

// A freshly created temporary file, deleted unless it was renamed into place.
class TemporarySibling {
public:
    explicit TemporarySibling(const QString &target) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = target + u'.'
                     + QString::number(QRandomGenerator::global()->generate64(), 36) + u".tmp"_s;
            m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          PrivateFiles::fileMode);
            if (m_fd >= 0 || errno != EEXIST) break;
        }
        if (m_fd < 0) throw FileSystemException(u"Cannot create file"_s, m_path, errno);
    }
    ~TemporarySibling() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_renamed) ::unlink(QFile::encodeName(m_path).constData());
    }
    TemporarySibling(const TemporarySibling &) = delete;
    TemporarySibling &operator=(const TemporarySibling &) = delete;

    void write(const QByteArray &contents) {
        const char *data = contents.constData();
        qsizetype left = contents.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, data, size_t(left));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) fail(u"Cannot write file"_s);
            data += written;
            left -= written;
        }
        if (::fsync(m_fd) != 0) fail(u"Cannot write file"_s);
        const int descriptor = std::exchange(m_fd, -1);
        if (::close(descriptor) != 0) fail(u"Cannot write file"_s);
    }
    void renameTo(const QString &target) {
        if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0) {
            fail(u"Cannot rename file"_s);
        }
        m_renamed = true;
    }

private:
    [[noreturn]] void fail(const QString &message) const {
        throw FileSystemException(message, m_path, errno == 0 ? ENOSPC : errno);
    }

    QString m_path;
    int m_fd = -1;
    bool m_renamed = false;
};

}  // namespace

void writeFileAtomically(const QString &path, const QByteArray &contents) {
    PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
    TemporarySibling temporary(path);
    temporary.write(contents);
    temporary.renameTo(path);
}

QStringList atomicWriteLeftovers(const QString &path) {
    const QFileInfo target(path);
    const QDir directory = target.absoluteDir();
    QStringList leftovers;
    const QStringList names = directory.entryList({target.fileName() + u".*.tmp"_s}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) leftovers << directory.filePath(name);
    return leftovers;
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
