// Adds its own id to the shared download queue file and removes it again, COUNT
// times, checking after each change that no other process's change was lost.
// With "replace", it instead replaces the file COUNT times without any lock,
// checking that every read sees one writer's whole contents. The concurrency
// tests run two of these on one file.
#include "io/AtomicFile.h"
#include "models/JsonFileDownloadQueueStore.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace quillory;
using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    if (argc != 4 && !(argc == 5 && QByteArray(argv[4]) == "replace")) {
        std::fprintf(stderr, "usage: queue_writer FILE ID COUNT [replace]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    try {
        if (argc == 5) {
            for (int i = 0; i < count; ++i) {
                writeJsonAtomically(file, {{"writer", id.toStdString()}, {"padding", std::string(4096, 'p')}});
                const auto read = readJsonObject(file);
                if (!read || !read->contains("writer") || (*read)["padding"].get<std::string>().size() != 4096) {
                    std::fprintf(stderr, "write %d: the file was not whole\n", i);
                    return 1;
                }
            }
            return 0;
        }
        for (int i = 0; i < count; ++i) {
            const QStringList added = JsonFileDownloadQueueStore::updateNow(file, [&id](QStringList &ids) {
                if (!ids.contains(id)) ids.append(id);
            });
            const QStringList read = JsonFileDownloadQueueStore::loadNow(file);
            if (!added.contains(u"keep"_s) || !read.contains(u"keep"_s) || !read.contains(id)) {
                std::fprintf(stderr, "change %d lost: wrote [%s], read [%s]\n", i, qPrintable(added.join(u',')),
                             qPrintable(read.join(u',')));
                return 1;
            }
            JsonFileDownloadQueueStore::updateNow(file, [&id](QStringList &ids) { ids.removeAll(id); });
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
