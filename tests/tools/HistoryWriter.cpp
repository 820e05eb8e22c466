// Inserts history rows without end, printing each id once it is stored, until
// it is killed. The crash-safety test kills it in the middle of a write.
#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> writeForever(QString databasePath) try {
    HistoryStore store(databasePath);
    co_await store.initialize();
    const QString transcript = QString(4000, u'w');  // long rows: writes span several pages
    for (qint64 i = 0;; ++i) {
        HistoryEntry entry;
        entry.id = u"writer-%1"_s.arg(i);
        entry.createdAt = DateTime::now();
        entry.rawTranscript = transcript;
        entry.finalText = transcript;
        entry.styleId = u"clear"_s;
        entry.styleName = u"Clear"_s;
        co_await store.insert(entry);
        std::printf("%s\n", qPrintable(entry.id));
        std::fflush(stdout);
    }
} catch (const std::exception &error) {
    std::fprintf(stderr, "%s\n", error.what());
    QCoreApplication::exit(1);
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: history_writer DATABASE\n");
        return 2;
    }
    QTimer::singleShot(0, &application, [path = QString::fromLocal8Bit(argv[1])] { writeForever(path); });
    return QCoreApplication::exec();
}
