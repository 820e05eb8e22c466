/*
 * Holds what the test desktops have in common: private folders, an environment cut off from the
 * surrounding session, a session bus, the portal's services and typing. The base constructor
 * prepares folders, environment and bus. A subclass then starts its compositor, calls
 * waitForDisplay so that clients learn the socket, starts the portal and ends with setReady. The
 * environment is shared state that grows along the way, and each process gets a copy of it as it
 * stands at that moment, so the order of these steps matters.
 */
#include "WaylandDesktop.h"

#include "support/Await.h"
#include "support/wayland/GnomeDesktop.h"
#include "support/wayland/KWinDesktop.h"
#include "support/wayland/SwayDesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cstring>
#include <optional>

namespace quillory::test {

using namespace Qt::StringLiterals;

namespace {

struct KeyStroke {
    quint32 code;
    bool shift;
};

// The US layout's keys for printable ASCII.
std::optional<KeyStroke> usKeyFor(QChar character) {
    // Both tables run in parallel: the same row and index name the same physical key, without and
    // with Shift. The key codes within a row are consecutive, so a row's first code plus the index
    // gives the key. For example 'E' is at index 2 of the second shifted row, hence KEY_Q + 2 = 16
    // + 2 = 18, which is KEY_E, with Shift.
    static const char *const rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
    static const char *const shiftedRows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"", "ZXCVBNM<>?"};
    static const quint32 rowStarts[] = {KEY_1, KEY_Q, KEY_A, KEY_Z};
    // Gives 0 for a character outside Latin-1.
    const char latin = character.toLatin1();
    // Space, grave and backslash lie outside the four consecutive runs and are matched one by one.
    if (latin == ' ') return KeyStroke{KEY_SPACE, false};
    if (latin == '`') return KeyStroke{KEY_GRAVE, false};
    if (latin == '~') return KeyStroke{KEY_GRAVE, true};
    if (latin == '\\') return KeyStroke{KEY_BACKSLASH, false};
    if (latin == '|') return KeyStroke{KEY_BACKSLASH, true};
    for (int row = 0; row < 4; ++row) {
        for (int shifted = 0; shifted < 2; ++shifted) {
            const char *keys = shifted ? shiftedRows[row] : rows[row];
            // A 0 must not reach strchr, which would find the string's terminator: at index 12 of
            // the first row that would make KEY_1 + 12, the Backspace key.
            if (const char *found = latin ? std::strchr(keys, latin) : nullptr) {
                return KeyStroke{rowStarts[row] + static_cast<quint32>(found - keys), shifted == 1};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// The result is a desktop even when its start failed, so callers have to look at isReady().
std::unique_ptr<WaylandDesktop> WaylandDesktop::start(Kind kind, const Options &options) {
    switch (kind) {
    case Kind::Sway:
        return std::make_unique<SwayDesktop>(options);
    case Kind::KWin:
        return std::make_unique<KWinDesktop>(options);
    case Kind::Gnome:
        return std::make_unique<GnomeDesktop>(options);
    }
    return nullptr;
}

// The temporary folder is declared before the process group and so is destroyed after it: the
// folders stay until the processes that use them are gone.
WaylandDesktop::WaylandDesktop(const QString &currentDesktop, const Options &options)
    : m_options(options), m_root(QDir::tempPath() + u"/quillory-wayland-XXXXXX"_s) {
    const QString home = homeFolder();
    for (const QString &folder : {runtimeFolder(), home + u"/.config"_s, home + u"/.local/share/applications"_s,
                                  home + u"/.cache"_s}) {
        QDir().mkpath(folder);
    }
    // Wayland and D-Bus libraries insist that the runtime folder is the user's alone.
    QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_environment = QProcessEnvironment::systemEnvironment();
    // These would lead clients to the session the test was started from. Without XDG_DATA_HOME and
    // XDG_STATE_HOME, programs fall back to folders below the private HOME.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"WAYLAND_SOCKET"_s, u"DBUS_SYSTEM_BUS_ADDRESS"_s,
                                u"XDG_DATA_HOME"_s, u"XDG_STATE_HOME"_s, u"SESSION_MANAGER"_s, u"XAUTHORITY"_s}) {
        m_environment.remove(name);
    }
    // Only system folders: the user cannot search root's, and would fail on them.
    m_environment.insert(u"PATH"_s, u"/usr/local/bin:/usr/bin:/bin"_s);
    m_environment.insert(u"HOME"_s, home);
    m_environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder());
    m_environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    m_environment.insert(u"XDG_CACHE_HOME"_s, home + u"/.cache"_s);
    m_environment.insert(u"XDG_CURRENT_DESKTOP"_s, currentDesktop);
    m_environment.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    m_environment.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
    m_environment.insert(u"GDK_BACKEND"_s, u"wayland"_s);
    // No dconf service runs on the private bus; settings live in memory.
    m_environment.insert(u"GSETTINGS_BACKEND"_s, u"memory"_s);
    // No accessibility bus either.
    m_environment.insert(u"NO_AT_BRIDGE"_s, u"1"_s);
    m_environment.insert(u"GTK_A11Y"_s, u"none"_s);
    m_environment.insert(u"LANG"_s, u"C.UTF-8"_s);

    // The bus puts its socket in the runtime folder, which therefore has to exist by now.
    m_sessionBus = std::make_unique<PrivateBus>(PrivateBus::Kind::Session, runtimeFolder(), m_processes);
    m_environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_sessionBus->address());
}

// After a subclass has stopped the portal, the first call finds an empty list. The bus ends after
// the services on it, and the destructor of m_processes then kills what is left.
WaylandDesktop::~WaylandDesktop() {
    stopPortal();
    m_sessionBus.reset();
}

// A compositor built on Qt or GTK would otherwise take the clients' settings and try to connect to
// a Wayland display that it is itself meant to provide.
QProcessEnvironment WaylandDesktop::compositorEnvironment() const {
    QProcessEnvironment environment = m_environment;
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.remove(u"GDK_BACKEND"_s);
    return environment;
}

bool WaylandDesktop::waitForDisplay(QProcess &compositor, const QString &socketName) {
    const QString socket = runtimeFolder() + u"/"_s + socketName;
    // Also stops waiting when the compositor exits, so that a crash at startup is reported at once
    // and not after 30 s.
    if (!waitUntil([&] { return QFileInfo::exists(socket) || compositor.state() != QProcess::Running; }, 30'000) ||
        compositor.state() != QProcess::Running) {
        ADD_FAILURE() << name().toStdString() << " did not open its Wayland socket";
        return false;
    }
    m_environment.insert(u"WAYLAND_DISPLAY"_s, socketName);
    return true;
}

bool WaylandDesktop::startPortal(const QString &backendProgram, const QString &backendName,
                                 const QStringList &portalFiles) {
    const QString portals = homeFolder() + u"/portals"_s;
    QDir().mkpath(portals);
    for (const QString &file : portalFiles) {
        // The copy fails as well when the target exists, so a desktop can start its portal only
        // once.
        if (!QFile::copy(u"/usr/share/xdg-desktop-portal/portals/"_s + file, portals + u"/"_s + file)) {
            ADD_FAILURE() << "no portal backend " << file.toStdString() << " is installed";
            return false;
        }
    }
    // A copy, so that the portal folder does not show up in the clients' environment. It needs
    // WAYLAND_DISPLAY, so waitForDisplay has to come first.
    QProcessEnvironment portalEnvironment = m_environment;
    portalEnvironment.insert(u"XDG_DESKTOP_PORTAL_DIR"_s, portals);
    const struct {
        QString program;
        QString busName;
    } services[] = {
        {backendProgram, backendName},
        {u"/usr/libexec/xdg-permission-store"_s, u"org.freedesktop.impl.portal.PermissionStore"_s},
        {u"/usr/libexec/xdg-desktop-portal"_s, u"org.freedesktop.portal.Desktop"_s},
    };
    for (const auto &service : services) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(portalEnvironment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        QProcess &started = *process;
        // Stored before it is started, so that stopPortal finds it whatever happens next. The
        // reference stays valid when the vector grows, as the vector holds only pointers.
        m_portal.push_back(std::move(process));
        if (!m_processes.start(started, service.program, {})) return false;
        if (!m_sessionBus->waitForName(service.busName)) {
            ADD_FAILURE() << service.program.toStdString() << " did not take " << service.busName.toStdString()
                          << " on " << name().toStdString() << "'s session bus";
            return false;
        }
    }
    return true;
}

// Meant as the last step of a subclass's constructor: one that returns early leaves isReady()
// false.
void WaylandDesktop::setReady(qint64 startMilliseconds) {
    m_ready = true;
    m_startMilliseconds = startMilliseconds;
}

void WaylandDesktop::stopPortal() {
    // The portal first, its backend last: the other way round the portal
    // would report the lost backend.
    for (auto process = m_portal.rbegin(); process != m_portal.rend(); ++process) ProcessGroup::stop(**process);
    // Makes a second call do nothing, such as the one in the base destructor.
    m_portal.clear();
}

// Stops at the first character without a US key, such as a newline or an accented letter; what
// came before it has been typed by then.
void WaylandDesktop::type(const QString &text) {
    for (const QChar character : text) {
        const std::optional<KeyStroke> stroke = usKeyFor(character);
        if (!stroke) {
            ADD_FAILURE() << "no US key types " << QString(character).toStdString();
            return;
        }
        if (stroke->shift) pressKey(KEY_LEFTSHIFT);
        pressKey(stroke->code);
        releaseKey(stroke->code);
        if (stroke->shift) releaseKey(KEY_LEFTSHIFT);
    }
}

}  // namespace quillory::test
