#include "channel/Value.h"
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char **argv) {
    // Every test runs one hour east of UTC (two in summer), so that local/UTC
    // conversions are really exercised.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "Await.h"

#include <QEventLoop>

namespace quillory::test {
void processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace quillory::test

#include <QElapsedTimer>
#include <QThread>

namespace quillory::test {
bool waitUntil(const std::function<bool()> &condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
}  // namespace quillory::test

namespace quillory {
void PrintTo(const Value &value, std::ostream *out) { *out << value.toJson().dump(); }
}  // namespace quillory
