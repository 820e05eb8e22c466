// Starts one of the Wayland test desktops and runs a command on it, for
// trying things by hand and for the tests of the desktops' lifetime:
//   wayland_session sway|kwin|gnome [--xwayland] [--trust PROGRAM]... [COMMAND ARGUMENT...]
// (--trust: KWin lets PROGRAM use its restricted interfaces.)
// It prints "group <process group>" and "ready <milliseconds to start>" once
// the desktop is up, runs COMMAND with the desktop's environment (without one,
// it waits for the end of its standard input), then stops the desktop and
// exits with COMMAND's status. Under root it becomes the test user first.
#include "support/wayland/TestUser.h"
#include "support/wayland/WaylandDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

using namespace quillory::test;

int main(int argc, char **argv) {
    const std::map<std::string, WaylandDesktop::Kind> kinds{
        {"sway", WaylandDesktop::Kind::Sway}, {"kwin", WaylandDesktop::Kind::KWin}, {"gnome", WaylandDesktop::Kind::Gnome}};
    int next = 1;
    const auto kind = next < argc ? kinds.find(argv[next++]) : kinds.end();
    if (kind == kinds.end()) {
        std::fprintf(stderr, "usage: wayland_session sway|kwin|gnome [--xwayland] [--trust PROGRAM]... "
                             "[COMMAND ARGUMENT...]\n");
        return 2;
    }
    WaylandDesktop::Options options;
    for (; next < argc && std::string(argv[next]).starts_with("--"); ++next) {
        if (std::string(argv[next]) == "--xwayland") {
            options.xwayland = true;
        } else if (std::string(argv[next]) == "--trust" && next + 1 < argc) {
            options.trustedPrograms << QString::fromLocal8Bit(argv[++next]);
        } else {
            std::fprintf(stderr, "wayland_session: unknown option %s\n", argv[next]);
            return 2;
        }
    }
    try {
        becomeTestUser({}, {});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    QCoreApplication application(argc, argv);
    // The fixtures report their failures through GoogleTest's assertions.
    ::testing::InitGoogleTest();
    QElapsedTimer stopping;
    int status = 0;
    {
        const std::unique_ptr<WaylandDesktop> desktop = WaylandDesktop::start(kind->second, options);
        if (!desktop->isReady()) return 1;
        std::cout << "group " << desktop->processes().id() << "\nready " << desktop->startMilliseconds() << std::endl;
        if (next < argc) {
            QProcess command;
            command.setProcessEnvironment(desktop->environment());
            command.setProcessChannelMode(QProcess::ForwardedChannels);
            command.setInputChannelMode(QProcess::ForwardedInputChannel);
            QStringList arguments;
            for (int index = next + 1; index < argc; ++index) arguments << QString::fromLocal8Bit(argv[index]);
            command.start(QString::fromLocal8Bit(argv[next]), arguments);
            command.waitForFinished(-1);
            status = command.exitStatus() == QProcess::NormalExit ? command.exitCode() : 1;
        } else {
            std::string line;
            while (std::getline(std::cin, line)) {
            }
        }
        stopping.start();
    }
    std::cout << "stopped " << stopping.elapsed() << std::endl;
    return status;
}
