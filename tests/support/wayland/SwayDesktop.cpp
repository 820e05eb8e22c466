/*
 * Brings up a headless sway desktop step by step and drives it with helper programs. The
 * constructor starts sway, PipeWire, the portal and the keyboard client in that order, since each
 * step adds a socket or variable that a later one uses. A step that fails returns early, which
 * leaves the desktop not ready but safe to destroy. Screenshots and sway commands each run a
 * short-lived program in the clients' environment.
 */
#include "SwayDesktop.h"

#include "support/Await.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

SwayDesktop::SwayDesktop(const Options &options) : WaylandDesktop(u"sway"_s, options) {
    QElapsedTimer started;
    started.start();
    const QString configPath = homeFolder() + u"/sway.conf"_s;
    QFile config(configPath);
    // With the default screen size the first line reads "output HEADLESS-1 resolution 1024x768";
    // HEADLESS-1 is the name wlroots gives its first headless output.
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(u"output HEADLESS-1 resolution %1x%2\nxwayland disable\n"_s.arg(options.screen.width())
                         .arg(options.screen.height())
                         .toUtf8()) < 0) {
        ADD_FAILURE() << "cannot write the sway configuration";
        return;
    }
    config.close();
    QProcessEnvironment variables = compositorEnvironment();
    // No graphics hardware is needed: the output exists in memory only, and pixman draws it on the
    // CPU.
    variables.insert(u"WLR_BACKENDS"_s, u"headless"_s);
    variables.insert(u"WLR_RENDERER"_s, u"pixman"_s);
    variables.insert(u"WLR_LIBINPUT_NO_DEVICES"_s, u"1"_s);
    m_compositor.setProcessEnvironment(variables);
    m_compositor.setProcessChannelMode(QProcess::MergedChannels);
    m_compositor.setStandardOutputFile(homeFolder() + u"/sway.log"_s);
    if (!processes().start(m_compositor, u"sway"_s, {u"--config"_s, configPath})) return;
    // wlroots names the first free socket of a runtime folder "wayland-1".
    if (!waitForDisplay(m_compositor, u"wayland-1"_s)) return;
    // swaymsg finds sway through its IPC socket, which sway names after the user and itself.
    setEnvironment(u"SWAYSOCK"_s,
                   u"%1/sway-ipc.%2.%3.sock"_s.arg(runtimeFolder()).arg(getuid()).arg(m_compositor.processId()));
    // xdg-desktop-portal-wlr ends at once without a PipeWire daemon (for its screen cast).
    m_pipewire.setProcessEnvironment(environment());
    m_pipewire.setProcessChannelMode(QProcess::MergedChannels);
    m_pipewire.setStandardOutputFile(homeFolder() + u"/pipewire.log"_s);
    if (!processes().start(m_pipewire, u"pipewire"_s, {})) return;
    const QString pipewireSocket = runtimeFolder() + u"/pipewire-0"_s;
    // Waits for the socket or for the end of the process. The state is checked again afterwards,
    // because a socket file may outlast a PipeWire that has died.
    if (!waitUntil([&] { return QFileInfo::exists(pipewireSocket) || m_pipewire.state() != QProcess::Running; }) ||
        m_pipewire.state() != QProcess::Running) {
        ADD_FAILURE() << "PipeWire did not start (see " << homeFolder().toStdString() << "/pipewire.log)";
        return;
    }
    if (!startPortal(u"/usr/libexec/xdg-desktop-portal-wlr"_s, u"org.freedesktop.impl.portal.desktop.wlr"_s, {u"wlr.portal"_s})) return;
    // The environment is passed as a copy, so this has to come after waitForDisplay has put
    // WAYLAND_DISPLAY into it.
    m_keyboard = std::make_unique<KeyboardClient>(KeyboardClient::Way::VirtualKeyboard, environment(), processes());
    if (!m_keyboard->isReady()) return;
    setReady(started.elapsed());
}

// Clients go before the compositor they are connected to. The portal has to be stopped here,
// because the base destructor runs only after this class's members, m_compositor among them, are
// destroyed.
SwayDesktop::~SwayDesktop() {
    m_keyboard.reset();
    stopPortal();
    ProcessGroup::stop(m_pipewire);
    ProcessGroup::stop(m_compositor);
}

void SwayDesktop::pressKey(quint32 code) {
    // The keyboard is null when the constructor gave up before creating it; the key is then
    // dropped.
    if (m_keyboard) m_keyboard->press(code);
}

void SwayDesktop::releaseKey(quint32 code) {
    if (m_keyboard) m_keyboard->release(code);
}

QImage SwayDesktop::screenshot() {
    const QString path = homeFolder() + u"/screenshot.png"_s;
    // Removes the previous picture, so that it cannot be taken for the new one.
    QFile::remove(path);
    QProcess grim;
    grim.setProcessEnvironment(environment());
    grim.setProcessChannelMode(QProcess::ForwardedChannels);
    grim.start(u"grim"_s, {path});
    if (!grim.waitForFinished(20'000) || grim.exitStatus() != QProcess::NormalExit || grim.exitCode() != 0) {
        ADD_FAILURE() << "grim could not take a screenshot of sway";
        return {};
    }
    return QImage(path);
}

QByteArray SwayDesktop::swaymsg(const QStringList &arguments) {
    QProcess swaymsg;
    swaymsg.setProcessEnvironment(environment());
    swaymsg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "--": a command may have options of its own (bindsym --release).
    swaymsg.start(u"swaymsg"_s, QStringList{u"--"_s} + arguments);
    // The first test fails when swaymsg did not start or took over 20 s, the second when it
    // crashed, the third when it reported an error itself.
    if (!swaymsg.waitForFinished(20'000) || swaymsg.exitStatus() != QProcess::NormalExit || swaymsg.exitCode() != 0) {
        ADD_FAILURE() << "swaymsg " << arguments.join(u' ').toStdString() << " failed";
        return {};
    }
    return swaymsg.readAllStandardOutput();
}

}  // namespace quillory::test
