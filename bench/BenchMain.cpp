#include "BenchMain.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

QCoro::Task<> runAndExit(QCoro::Task<int> (*command)(QStringList), QStringList arguments) {
    int code = 1;
    try {
        code = co_await command(std::move(arguments));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    QCoreApplication::exit(code);
}

}  // namespace

int runBenchmark(int argc, char *argv[], QCoro::Task<int> (*command)(QStringList)) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QTimer::singleShot(0, &application, [command, arguments] { runAndExit(command, arguments); });
    return QCoreApplication::exec();
}
