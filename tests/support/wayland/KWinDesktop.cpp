#include "KWinDesktop.h"

#include "support/Await.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace quillory::test {

using namespace Qt::StringLiterals;

KWinDesktop::KWinDesktop(const Options &options) : WaylandDesktop(u"KDE"_s, options) {
    QElapsedTimer started;
    started.start();
    for (const QString &program :
         QStringList{KeyboardClient::programPath(), QCoreApplication::applicationFilePath()} + options.trustedPrograms) {
        trust(program);
    }

    // Debian's kwin_wayland carries a file capability (CAP_SYS_RESOURCE) that
    // the test's sandbox may lack, and then the kernel refuses to run it; a
    // copy carries none.
    const QString kwin = homeFolder() + u"/kwin_wayland"_s;
    if (!QFile::copy(u"/usr/bin/kwin_wayland"_s, kwin)) {
        ADD_FAILURE() << "cannot copy /usr/bin/kwin_wayland (install the kwin-wayland package)";
        return;
    }
    QFile::setPermissions(kwin, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    m_compositor.setProcessEnvironment(compositorEnvironment());
    m_compositor.setProcessChannelMode(QProcess::MergedChannels);
    m_compositor.setStandardOutputFile(homeFolder() + u"/kwin.log"_s);
    QStringList arguments{u"--virtual"_s,      u"--socket"_s, u"wayland-kwin"_s,
                          u"--width"_s,        QString::number(options.screen.width()),
                          u"--height"_s,       QString::number(options.screen.height()),
                          u"--no-lockscreen"_s};
    const QString xwaylandDisplayFile = homeFolder() + u"/xwayland-display"_s;
    if (options.xwayland) {
        // KWin starts its session's programs, with Xwayland's DISPLAY, once its
        // X11 window management is up: before that an X11 window may map unmanaged.
        const QString reporter = homeFolder() + u"/report-display"_s;
        QFile script(reporter);
        if (!script.open(QIODevice::WriteOnly) ||
            script.write(u"#!/bin/sh\necho \"$DISPLAY\" > %1.part && mv %1.part %1\n"_s.arg(xwaylandDisplayFile)
                             .toUtf8()) < 0) {
            ADD_FAILURE() << "cannot write " << reporter.toStdString();
            return;
        }
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        arguments << u"--xwayland"_s << reporter;
    }
    if (!processes().start(m_compositor, kwin, arguments)) return;
    if (!waitForDisplay(m_compositor, u"wayland-kwin"_s)) return;
    if (options.xwayland) {
        if (!waitUntil([&] { return QFileInfo::exists(xwaylandDisplayFile) || m_compositor.state() != QProcess::Running; },
                       30'000) ||
            !QFileInfo::exists(xwaylandDisplayFile)) {
            ADD_FAILURE() << "KWin's Xwayland did not start (see " << homeFolder().toStdString() << "/kwin.log)";
            return;
        }
        QFile display(xwaylandDisplayFile);
        display.open(QIODevice::ReadOnly);
        setEnvironment(u"DISPLAY"_s, QString::fromLocal8Bit(display.readAll().trimmed()));
    }
    if (!sessionBus().waitForName(u"org.kde.KWin"_s)) {
        ADD_FAILURE() << "KWin did not take its name on the session bus";
        return;
    }
    if (!startPortal(u"/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"_s,
                     u"org.freedesktop.impl.portal.desktop.kde"_s, {u"kde.portal"_s})) {
        return;
    }
    m_keyboard = std::make_unique<KeyboardClient>(KeyboardClient::Way::FakeInput, environment(), processes());
    if (!m_keyboard->isReady()) return;
    setReady(started.elapsed());
}

KWinDesktop::~KWinDesktop() {
    m_keyboard.reset();
    stopPortal();
    // Asked to end, KWin may wait 5 s for its Xwayland; nothing of it needs a clean end.
    ProcessGroup::kill(m_compositor);
}

void KWinDesktop::trust(const QString &program) {
    // KWin 5.27 hides these from programs that no desktop file names.
    static const QStringList restrictedInterfaces{
        u"org_kde_kwin_fake_input"_s,        u"org_kde_plasma_window_management"_s,   u"org_kde_kwin_keystate"_s,
        u"org_kde_kwin_remote_access_manager"_s, u"zkde_screencast_unstable_v1"_s,
        u"org_kde_plasma_activation_feedback"_s, u"kde_lockscreen_overlay_v1"_s};
    static const QStringList restrictedDBusInterfaces{u"org.kde.KWin.ScreenShot2"_s};
    const QByteArray id = QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    QFile entry(homeFolder() + u"/.local/share/applications/quillory-test-"_s + QString::fromLatin1(id) +
                u".desktop"_s);
    const QString text = u"[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nNoDisplay=true\n"
                         u"X-KDE-Wayland-Interfaces=%3\nX-KDE-DBUS-Restricted-Interfaces=%4\n"_s
                             .arg(QFileInfo(program).fileName(), QFileInfo(program).canonicalFilePath(),
                                  restrictedInterfaces.join(u','), restrictedDBusInterfaces.join(u','));
    if (!entry.open(QIODevice::WriteOnly) || entry.write(text.toUtf8()) < 0) {
        ADD_FAILURE() << "cannot write " << entry.fileName().toStdString();
    }
}

void KWinDesktop::pressKey(quint32 code) {
    if (m_keyboard) m_keyboard->press(code);
}

void KWinDesktop::releaseKey(quint32 code) {
    if (m_keyboard) m_keyboard->release(code);
}

QImage KWinDesktop::screenshot() {
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for KWin's screenshot";
        return {};
    }
    // KWin writes the pixels into the pipe while it answers: read them meanwhile.
    QByteArray pixels;
    std::thread reader([&pixels, fd = pipe[0]] {
        char buffer[65536];
        ssize_t count = 0;
        while ((count = read(fd, buffer, sizeof buffer)) > 0) pixels.append(buffer, count);
        close(fd);
    });
    QDBusMessage answer;
    {
        // The call holds a copy of the pipe's end: gone with it, so that the reader sees the end.
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.kde.KWin"_s, u"/org/kde/KWin/ScreenShot2"_s,
                                                           u"org.kde.KWin.ScreenShot2"_s, u"CaptureActiveScreen"_s);
        call << QVariantMap{} << QVariant::fromValue(QDBusUnixFileDescriptor(pipe[1]));
        close(pipe[1]);
        answer = sessionBus().connection().call(call, QDBus::Block, 20'000);
    }
    reader.join();
    const QDBusReply<QVariantMap> reply(answer);
    if (!reply.isValid()) {
        ADD_FAILURE() << "KWin's ScreenShot2 refused: " << reply.error().message().toStdString();
        return {};
    }
    const QVariantMap results = reply.value();
    const int width = results.value(u"width"_s).toInt();
    const int height = results.value(u"height"_s).toInt();
    const int stride = results.value(u"stride"_s).toInt();
    const auto format = static_cast<QImage::Format>(results.value(u"format"_s).toInt());
    if (width <= 0 || height <= 0 || pixels.size() < qsizetype(stride) * height) {
        ADD_FAILURE() << "KWin's ScreenShot2 sent " << pixels.size() << " bytes for " << width << "x" << height;
        return {};
    }
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()), width, height, stride, format).copy();
}

}  // namespace quillory::test
