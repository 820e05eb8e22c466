// Adds its own id to the shared download queue file and removes it again, COUNT
// times, checking after each change that no other process's change was lost.
// The concurrency test runs two of these on one file.
#include "models/JsonFileDownloadQueueStore.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace quillory;
using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: queue_writer FILE ID COUNT\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString id = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    try {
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
