// Measurements behind bench/run:
//   model_bench download URL SIZE SHA256 DIR   transfer seconds, peak memory
//   model_bench hash FILE                      SHA-256 seconds
#include "BenchMain.h"
#include "io/Sha256File.h"
#include "models/ModelManager.h"

#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <sys/resource.h>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

QCoro::Task<std::optional<qint64>> plentyOfSpace(QString) {
    co_return qint64(1) << 50;
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QCoro::Task<int> download(QStringList arguments) {
    LocalModelDescriptor descriptor;
    descriptor.modelId = u"bench"_s;
    descriptor.displayName = u"Benchmark file"_s;
    descriptor.filename = u"bench.bin"_s;
    descriptor.url = QUrl(arguments[0]);
    descriptor.sizeBytes = arguments[1].toLongLong();
    descriptor.sha256 = arguments[2];
    descriptor.headroomBytes = 0;
    ModelManager models(arguments[3], {descriptor}, {.availableStorage = plentyOfSpace});
    co_await models.initialize();

    QElapsedTimer clock;
    qint64 transferNs = -1;
    QObject::connect(&models, &ModelManager::changed, &models, [&] {
        if (transferNs < 0 && models.model(u"bench"_s).state == ModelInstallState::verifying) {
            transferNs = clock.nsecsElapsed();
        }
    });
    clock.start();
    co_await models.download(u"bench"_s);
    std::printf("transfer_seconds %.3f\npeak_rss_kib %ld\n", double(transferNs) / 1e9, peakResidentKiB());
    co_return 0;
}

int hash(const QString &file) {
    QElapsedTimer clock;
    clock.start();
    const QString digest = sha256OfFile(file);
    std::printf("hash_seconds %.3f\ndigest %s\n", double(clock.nsecsElapsed()) / 1e9, qPrintable(digest));
    return 0;
}

QCoro::Task<int> dispatch(QStringList arguments) {
    if (arguments.value(0) == u"download" && arguments.size() == 5) co_return co_await download(arguments.mid(1));
    if (arguments.value(0) == u"hash" && arguments.size() == 2) co_return hash(arguments[1]);
    std::fprintf(stderr, "usage: model_bench download URL SIZE SHA256 DIR | hash FILE\n");
    co_return 2;
}

}  // namespace

int main(int argc, char *argv[]) { return runBenchmark(argc, argv, &dispatch); }
