// Measurements behind bench/run keys, on the X display in $DISPLAY (an Xvfb
// with a window manager, started by bench/keys):
//   keys_bench measure   hot-key latency: XTest key press -> the listener's
//                        "pressed" for ⇧⌘X (Ctrl+Shift+X), and release ->
//                        "released", median of 50 each; insertion: call ->
//                        text present in a Qt text field of another process,
//                        median of 20
//   keys_bench field     that text field: prints "window <id>" once shown and
//                        "text <base64>" after every change
#include "BenchField.h"
#include "keys/GlobalHotKeyManager.h"
#include "insertion/TextInserter.h"
#include "platform/linux/QtClipboard.h"
#include "platform/x11/EwmhWorkspace.h"
#include "platform/x11/XTestKeyboard.h"
#include "platform/x11/X11GlobalKeyboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

void measureHotKeys() {
    X11GlobalKeyboard keyboard;
    std::vector<HotKeyAction> reports;
    GlobalHotKeyManager manager(keyboard);
    manager.registerListener([&reports](HotKeyAction action) { reports.push_back(action); });
    if (!manager.isAvailable()) throw std::runtime_error("no X display with XInput2 in $DISPLAY");

    Display *typing = XOpenDisplay(nullptr);
    const auto keycode = [typing](KeySym keysym) { return XKeysymToKeycode(typing, keysym); };
    const auto post = [typing](unsigned int key, bool isPress) {
        XTestFakeKeyEvent(typing, key, isPress ? True : False, CurrentTime);
        XFlush(typing);
    };
    std::vector<double> pressMs, releaseMs;
    for (int round = 0; round < 50; ++round) {
        post(keycode(XK_Control_L), true);
        post(keycode(XK_Shift_L), true);
        XSync(typing, False);
        reports.clear();
        QElapsedTimer timer;
        timer.start();
        post(keycode(XK_x), true);
        if (!spinUntil([&] { return !reports.empty(); })) throw std::runtime_error("no press reported");
        pressMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        post(keycode(XK_x), false);
        if (!spinUntil([&] { return reports.size() >= 2; })) throw std::runtime_error("no release reported");
        releaseMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        post(keycode(XK_Shift_L), false);
        post(keycode(XK_Control_L), false);
        XSync(typing, False);
    }
    XCloseDisplay(typing);
    std::printf("hotkey_press_ms %.3f\nhotkey_release_ms %.3f\n", median(pressMs), median(releaseMs));
}

QCoro::Task<> insert(TextInserter *inserter, RunningApplication target, QString text, std::optional<bool> *inserted) {
    const QDeadlineTimer deadline(TextInserter::activationTimeout);
    *inserted = co_await inserter->waitForActivation(std::move(target), std::move(text), deadline);
}

void measureInsertion(const QString &program) {
    BenchField field(program);
    EwmhWorkspace workspace;
    XTestKeyboard keyboard;
    QtClipboard clipboard;
    TextInserter inserter(workspace, keyboard, clipboard);
    const RunningApplication target{field.window(), field.processId()};
    if (!spinUntil([&] { return workspace.isActive(target); })) throw std::runtime_error("the field never came to the front");

    std::vector<double> insertMs;
    for (int round = 0; round < 20; ++round) {
        const QString piece = u" dictation %1 ✓"_s.arg(round);
        QElapsedTimer timer;
        timer.start();
        workspace.activate(target);
        std::optional<bool> inserted;
        insert(&inserter, target, piece, &inserted);
        if (!spinUntil([&] { return field.text().endsWith(piece); })) {
            throw std::runtime_error("the text never arrived in the field");
        }
        insertMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        spinUntil([&] { return inserted.has_value(); });
    }
    std::printf("insert_ms %.3f\n", median(insertMs));
}

}  // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == u"field"_s) {
        QLineEdit field;
        field.setWindowTitle(u"Quillory benchmark field"_s);
        QObject::connect(&field, &QLineEdit::textChanged, &field, [](const QString &text) {
            std::printf("text %s\n", text.toUtf8().toBase64().constData());
            std::fflush(stdout);
        });
        field.show();
        QTimer::singleShot(0, &field, [&field] {
            std::printf("window %llu\n", static_cast<unsigned long long>(field.winId()));
            std::fflush(stdout);
        });
        return QApplication::exec();
    }
    if (mode != u"measure"_s) {
        std::fprintf(stderr, "usage: keys_bench measure | field\n");
        return 2;
    }
    try {
        measureHotKeys();
        measureInsertion(QCoreApplication::applicationFilePath());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
