// Measurements behind bench/run window, on a history made by `history_bench make`:
//   window_bench measure DIR   prints, for the window on that history:
//     first_paint_ms          controller initialised -> the archive list's first paint done
//     keystroke_ms_median/max one search keystroke -> the list repainted (20 keystrokes)
//     scroll_ms_median        one page down in the archive -> repainted (20 pages)
//     rss_kb                  the process's resident memory with the archive shown
#include "channel/BinaryMessenger.h"
#include "channel/MethodChannel.h"
#include "channel/NativeProtocol.h"
#include "controller/AppController.h"
#include "preferences/PreferencesStore.h"
#include "ui/RootWidget.h"
#include "ui/history/HistoryPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

// Counts the paints of one widget; a paint is done once the event that
// delivered it has returned.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int started = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++started;
        return false;
    }
};

// Runs the event loop until `condition` holds, then lets the current event finish.
void spinUntil(const std::function<bool()> &condition) {
    QElapsedTimer limit;
    limit.start();
    while (!condition()) {
        if (limit.elapsed() > 30'000) throw std::runtime_error("the window never got there");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Runs `action`, then waits until the counted widget has painted once more; milliseconds.
double untilRepainted(PaintCounter &paints, const std::function<void()> &action) {
    const int before = paints.started;
    QElapsedTimer clock;
    clock.start();
    action();
    spinUntil([&] { return paints.started > before; });
    QCoreApplication::processEvents();  // the paint event returns
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long residentKilobytes() {
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * 4;
}

int measure(const QString &directory) {
    const QString preferences = directory + u"/preferences.json"_s;
    {
        PreferencesStore store(preferences);
        QCoro::waitFor(store.setOnboardingComplete());
    }
    // A host that answers every call with nothing.
    BinaryMessenger hostSide;
    BinaryMessenger librarySide;
    BinaryMessenger::connectPeers(hostSide, librarySide);
    MethodChannel host(protocol::channelName, &hostSide);
    host.setMethodCallHandler([](MethodCall) -> QCoro::Task<Value> { co_return Value(); });

    AppController controller(&librarySide, AppControllerOptions{.supportDirectory = directory,
                                                                .preferencesFile = preferences,
                                                                .llamaServerPath = u"/nonexistent"_s});
    QElapsedTimer sinceInitialised;
    // Connected before the window's own handler, so that its work counts.
    QObject::connect(&controller, &AppController::changed, &controller, [&] {
        if (controller.isInitialized() && !sinceInitialised.isValid()) sinceInitialised.start();
    });
    ui::RootWidget root(controller);
    root.resize(1180, 800);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) throw std::runtime_error("the window was never shown");

    controller.initialize();
    spinUntil([&] { return controller.isInitialized() && root.findChild<ui::HistoryPage *>() != nullptr; });
    if (controller.initializationError()) throw std::runtime_error(controller.initializationError()->toStdString());
    auto *page = root.findChild<ui::HistoryPage *>();
    QWidget *viewport = page->list()->viewport();
    PaintCounter paints(viewport);
    spinUntil([&] { return paints.started > 0; });
    QCoreApplication::processEvents();
    const double firstPaint = double(sinceInitialised.nsecsElapsed()) / 1e6;

    // Typing in the search field: every keystroke narrows or widens the list.
    QLineEdit *search = page->searchField();
    search->setFocus();
    std::vector<double> keystrokes;
    const QString typed = u"meeting"_s;
    for (QChar letter : typed) {
        keystrokes.push_back(untilRepainted(paints, [&] { QTest::keyClick(search, letter.toLatin1()); }));
    }
    for (qsizetype count = 0; count < typed.size(); ++count) {
        keystrokes.push_back(untilRepainted(paints, [&] { QTest::keyClick(search, Qt::Key_Backspace); }));
    }
    for (QChar letter : u"budget"_s) {
        keystrokes.push_back(untilRepainted(paints, [&] { QTest::keyClick(search, letter.toLatin1()); }));
    }
    search->clear();
    QCoreApplication::processEvents();
    std::fprintf(stderr, "each keystroke (ms):");
    for (double k : keystrokes) std::fprintf(stderr, " %.1f", k);
    std::fprintf(stderr, "\n");

    std::vector<double> pages;
    QScrollBar *bar = page->list()->verticalScrollBar();
    for (int step = 0; step < 20; ++step) {
        // A short history ends before twenty pages; it then starts again from the top.
        const auto action = bar->value() + bar->pageStep() <= bar->maximum() ? QAbstractSlider::SliderPageStepAdd
                                                                               : QAbstractSlider::SliderToMinimum;
        pages.push_back(untilRepainted(paints, [&] { bar->triggerAction(action); }));
    }

    std::printf("entries %lld\nfirst_paint_ms %.2f\nkeystroke_ms_median %.2f\nkeystroke_ms_max %.2f\n"
                "scroll_ms_median %.2f\nrss_kb %ld\n",
                qint64(controller.entries().size()), firstPaint, median(keystrokes),
                *std::max_element(keystrokes.begin(), keystrokes.end()), median(pages), residentKilobytes());
    QCoro::waitFor(controller.prepareForTermination());
    return 0;
}

}  // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 2 || arguments[0] != u"measure") {
        std::fprintf(stderr, "usage: window_bench measure DIR\n");
        return 2;
    }
    try {
        return measure(arguments[1]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
