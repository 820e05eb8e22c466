#pragma once

#include "support/wayland/PrivateBus.h"
#include "support/wayland/ProcessGroup.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace quillory::test {

// A private, headless Wayland desktop for a test: a compositor with its own
// runtime folder and home, a private session bus, and the desktop portal with
// the compositor's own backend on that bus. A test starts its clients with
// `environment()`, types through the desktop's own mechanism and looks at the
// screen. It runs as the test user (see TestUser.h), and everything it starts
// is in one process group that ends with it, even when the test crashes.
// A desktop that cannot start fails the test loudly and is not ready.
class WaylandDesktop {
public:
    enum class Kind { Sway, KWin, Gnome };

    struct Options {
        QSize screen{1024, 768};
        // KWin and GNOME Shell start Xwayland, and clients get its DISPLAY, as
        // in a person's session (sway runs without it).
        bool xwayland = false;
        // Programs that KWin lets use its restricted interfaces (fake input,
        // window management, ScreenShot2…), as the desktop file of an
        // installed program would; the other desktops restrict nothing.
        QStringList trustedPrograms;
    };

    static std::unique_ptr<WaylandDesktop> start(Kind kind, const Options &options);
    static std::unique_ptr<WaylandDesktop> start(Kind kind) { return start(kind, Options{}); }
    // Stops the portal, then the compositor, then whatever else is left.
    virtual ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop &) = delete;
    WaylandDesktop &operator=(const WaylandDesktop &) = delete;

    // "sway", "KWin", "GNOME Shell"
    virtual QString name() const = 0;
    bool isReady() const { return m_ready; }

    // The environment of a client on this desktop: WAYLAND_DISPLAY,
    // XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, XDG_CURRENT_DESKTOP,
    // XDG_SESSION_TYPE=wayland, a private HOME, Qt and GTK on Wayland, and
    // DISPLAY only when Xwayland runs.
    QProcessEnvironment environment() const { return m_environment; }
    const PrivateBus &sessionBus() const { return *m_sessionBus; }
    ProcessGroup &processes() { return m_processes; }
    QString homeFolder() const { return m_root.filePath(QStringLiteral("home")); }

    // Keys by Linux (evdev) key code, through the desktop's own mechanism.
    // Each returns once the compositor has handled the key.
    virtual void pressKey(quint32 code) = 0;
    virtual void releaseKey(quint32 code) = 0;
    // Types US-layout ASCII text, key by key (Shift where needed).
    void type(const QString &text);

    // What the screen shows now; null (with the test failed) when it cannot be taken.
    virtual QImage screenshot() = 0;

    // How long the constructor took to have everything ready.
    qint64 startMilliseconds() const { return m_startMilliseconds; }

protected:
    WaylandDesktop(const QString &currentDesktop, const Options &options);

    QString runtimeFolder() const { return m_root.filePath(QStringLiteral("run")); }
    // The compositor's own environment: that of its clients, without a display.
    QProcessEnvironment compositorEnvironment() const;
    // Waits for the compositor's socket in the runtime folder, then hands it to the clients.
    bool waitForDisplay(QProcess &compositor, const QString &socketName);
    // Starts the portal's backend, the permission store and xdg-desktop-portal
    // on the session bus, each once the one before has its name. The portal
    // knows only the backends that `portalFiles` (in
    // /usr/share/xdg-desktop-portal/portals) describe, as on a machine with only
    // this desktop's: it would otherwise use any installed backend for an
    // interface its own lacks.
    bool startPortal(const QString &backendProgram, const QString &backendName, const QStringList &portalFiles);
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }
    void setReady(qint64 startMilliseconds);
    // Subclasses call this first in their destructor, before stopping the compositor.
    void stopPortal();

    const Options m_options;

private:
    QTemporaryDir m_root;
    ProcessGroup m_processes;
    std::unique_ptr<PrivateBus> m_sessionBus;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_portal;
    bool m_ready = false;
    qint64 m_startMilliseconds = 0;
};

}  // namespace quillory::test
