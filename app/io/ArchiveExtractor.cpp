#include "ArchiveExtractor.h"

#include "channel/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace quillory {

using namespace Qt::StringLiterals;

namespace {

struct ReaderFree {
    void operator()(archive *reader) const { archive_read_free(reader); }
};
struct WriterFree {
    void operator()(archive *writer) const { archive_write_free(writer); }
};

// A relative path that stays inside the folder it is relative to.
bool staysInside(const QString &relativePath) {
    if (relativePath.isEmpty() || relativePath.startsWith(u'/')) return false;
    const QString clean = QDir::cleanPath(relativePath);
    return clean != u".." && !clean.startsWith(u"../"_s) && !relativePath.split(u'/').contains(u".."_s);
}

[[noreturn]] void refuse(const QString &entry, const QString &why) {
    throw StateError(u"the archive entry \""_s + entry + u"\" "_s + why);
}

QString errorOf(archive *handle) {
    const char *message = archive_error_string(handle);
    return message ? QString::fromUtf8(message) : u"unknown error"_s;
}

}  // namespace

void extractArchiveSafely(const QString &archivePath, const QString &destination) {
    const std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK) {
        throw StateError(errorOf(reader.get()));
    }
    const std::unique_ptr<archive, WriterFree> writer(archive_write_disk_new());
    // Entry names are checked above and then anchored at the destination, so
    // the paths handed to the writer are absolute on purpose.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                     | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    const QString root = QDir::cleanPath(destination);

    archive_entry *entry = nullptr;
    for (;;) {
        const int header = archive_read_next_header(reader.get(), &entry);
        if (header == ARCHIVE_EOF) break;
        if (header < ARCHIVE_WARN) throw StateError(errorOf(reader.get()));

        const QString name = QString::fromUtf8(archive_entry_pathname(entry));
        if (!staysInside(name)) refuse(name, u"would be written outside the extraction folder"_s);
        if (const char *target = archive_entry_symlink(entry)) {
            const QString linkTarget = QString::fromUtf8(target);
            const QString folder = QFileInfo(name).path();
            if (linkTarget.startsWith(u'/') || !staysInside(folder + u'/' + linkTarget)) {
                refuse(name, u"is a link that points outside the extraction folder"_s);
            }
        }
        if (const char *target = archive_entry_hardlink(entry)) {
            const QString linkTarget = QString::fromUtf8(target);
            if (!staysInside(linkTarget)) refuse(name, u"is a link that points outside the extraction folder"_s);
            archive_entry_set_hardlink(entry, QFile::encodeName(root + u'/' + linkTarget).constData());
        }
        archive_entry_set_pathname(entry, QFile::encodeName(root + u'/' + name).constData());

        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) throw StateError(errorOf(writer.get()));
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF) break;
            if (read < ARCHIVE_WARN) throw StateError(errorOf(reader.get()));
            if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
                throw StateError(errorOf(writer.get()));
            }
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) throw StateError(errorOf(writer.get()));
    }
    if (archive_write_close(writer.get()) < ARCHIVE_WARN) throw StateError(errorOf(writer.get()));
}

}  // namespace quillory
