// Measurements behind bench/run capture, on the X display in $DISPLAY with the
// sound server in $PULSE_SERVER (both started by bench/capture):
//   capture_bench measure RECORDINGS FIELD WAV ROUNDS [LOG]
//       the running `quillory` dictates WAV into a text field (FIELD is a
//       program whose "field" mode shows one, see keys_bench): hold the left
//       Control key with XTest until the speech has played, release, and time
//       the release until the text is in the field; the median of ROUNDS.
//       With LOG (the program's standard error, with quillory.whisper's debug
//       lines on), each round's time less the Whisper engine's own time for
//       that round's transcription ("whisper_full: N ms"): what the capture
//       adds to the engine's work
//   capture_bench bare
//       a bare Qt Widgets window, to compare the idle program's memory with:
//       a QLabel showing one line of text
#include "BenchField.h"
#include "platform/x11/EwmhWorkspace.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QThread>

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

// The program's start-up and a capture's last steps take longer than a key press.
constexpr int kPatienceMs = 30'000;

// The Whisper engine's times so far ("whisper_full: N ms"), in the program's log.
std::vector<double> whisperEngineTimes(const QString &log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the program's log");
    std::vector<double> times;
    const QByteArray marker = "whisper_full: ";
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0) times.push_back(line.mid(at + marker.size()).split(' ').value(0).toDouble());
    }
    return times;
}

void measure(const QString &recordings, const QString &fieldProgram, const QString &wav, int rounds,
             const QString &whisperLog) {
    BenchField field(fieldProgram);
    EwmhWorkspace workspace;
    const RunningApplication target{field.window(), field.processId()};
    if (!spinUntil([&] { return workspace.isActive(target); }, kPatienceMs)) throw std::runtime_error("the field never came to the front");

    Display *typing = XOpenDisplay(nullptr);
    if (!typing) throw std::runtime_error("no X display in $DISPLAY");
    const unsigned int control = XKeysymToKeycode(typing, XK_Control_L);
    const auto post = [typing, control](bool isPress) {
        XTestFakeKeyEvent(typing, control, isPress ? True : False, CurrentTime);
        XSync(typing, False);
    };
    const auto recordingCount = [&recordings] { return QDir(recordings).entryList(QDir::Files).size(); };

    std::vector<double> releaseToText;
    std::vector<double> engine;
    for (int round = 0; round < rounds; ++round) {
        const qsizetype before = recordingCount();
        const QString previous = field.text();
        post(true);
        if (!spinUntil([&] { return recordingCount() > before; }, kPatienceMs)) throw std::runtime_error("no recording started");
        QProcess player;
        player.start(u"paplay"_s, {wav});
        if (!spinUntil([&] { return player.state() == QProcess::NotRunning; }, 60'000) || player.exitCode() != 0)
            throw std::runtime_error("paplay failed");
        QElapsedTimer timer;
        timer.start();
        post(false);
        if (!spinUntil([&] { return field.text() != previous; }, kPatienceMs)) throw std::runtime_error("no text arrived");
        releaseToText.push_back(double(timer.nsecsElapsed()) / 1e6);
        std::fprintf(stderr, "round %d: %.1f ms\n", round + 1, releaseToText.back());
        if (!whisperLog.isEmpty()) {
            std::vector<double> times;
            if (!spinUntil([&] { return (times = whisperEngineTimes(whisperLog)).size() > engine.size(); }, kPatienceMs))
                throw std::runtime_error("no whisper_full time in the program's log");
            engine.push_back(times.back());
        }
        QThread::msleep(300);  // the capture's last steps (the history entry) end quietly
    }
    XCloseDisplay(typing);
    std::printf("release_to_text_ms %.3f\n", median(releaseToText));
    if (whisperLog.isEmpty()) return;
    std::vector<double> added;
    for (size_t round = 0; round < engine.size(); ++round) added.push_back(releaseToText[round] - engine[round]);
    std::printf("whisper_engine_ms %.3f\nrelease_to_text_minus_engine_ms %.3f\n", median(engine), median(added));
}

}  // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == u"bare"_s) {
        QLabel window(u"bare Qt Widgets window"_s);
        window.show();
        std::printf("ready\n");
        std::fflush(stdout);
        return QApplication::exec();
    }
    if (arguments.value(0) != u"measure"_s || arguments.size() < 5 || arguments.size() > 6) {
        std::fprintf(stderr, "usage: capture_bench measure RECORDINGS FIELD WAV ROUNDS [LOG] | bare\n");
        return 2;
    }
    try {
        measure(arguments[1], arguments[2], arguments[3], arguments[4].toInt(), arguments.value(5));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
