#include "OpenboxWindowManager.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

namespace {

// Whether a window manager has announced itself on the root window.
bool windowManagerAnnounced(const QString &displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    Display *display = XOpenDisplay(name.constData());
    if (!display) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, XDefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                       0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data);
    const bool announced = type == XA_WINDOW && items == 1;
    if (data) XFree(data);
    XCloseDisplay(display);
    return announced;
}

}  // namespace

OpenboxWindowManager::OpenboxWindowManager(const QString &displayName) {
    // A home of its own, so that no user configuration changes its behaviour.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, displayName);
    environment.insert(u"HOME"_s, m_home.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
    environment.remove(u"XDG_CONFIG_DIRS"_s);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(u"openbox"_s, {u"--sm-disable"_s});
    if (!m_process.waitForStarted(10'000)) {
        ADD_FAILURE() << "openbox could not be started (install the openbox package): "
                      << m_process.errorString().toStdString();
        return;
    }
    QElapsedTimer waited;
    waited.start();
    while (!windowManagerAnnounced(displayName)) {
        if (waited.elapsed() > 10'000 || m_process.state() == QProcess::NotRunning) {
            ADD_FAILURE() << "openbox did not take over the display " << displayName.toStdString();
            return;
        }
        QThread::msleep(20);
    }
    m_running = true;
}

OpenboxWindowManager::~OpenboxWindowManager() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5'000)) m_process.kill();
}

}  // namespace quillory::test
