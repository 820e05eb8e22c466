#include "GnomeDesktop.h"

#include "support/Await.h"
#include "support/wayland/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <vector>

namespace quillory::test {

using namespace Qt::StringLiterals;

namespace {

QDBusMessage shellProperty(const QString &method, const QVariantList &arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.gnome.Shell"_s, u"/org/gnome/Shell"_s,
                                                       u"org.freedesktop.DBus.Properties"_s, method);
    call.setArguments(QVariantList{u"org.gnome.Shell"_s, u"OverviewActive"_s} + arguments);
    return call;
}

// The X display that mutter opened for its Xwayland, or empty: mutter opens
// the socket itself and locks it with its own process id in /tmp/.X<n>-lock.
QString xwaylandDisplayOf(const QProcess &compositor) {
    const QByteArray owner = QByteArray::number(compositor.processId());
    const QStringList locks = QDir(u"/tmp"_s).entryList({u".X*-lock"_s}, QDir::Files | QDir::Hidden);
    for (const QString &lock : locks) {
        QFile file(u"/tmp/"_s + lock);
        if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == owner) {
            return u":"_s + lock.mid(2, lock.size() - 7);
        }
    }
    return {};
}

}  // namespace

GnomeDesktop::GnomeDesktop(const Options &options) : WaylandDesktop(u"GNOME"_s, options) {
    QElapsedTimer started;
    started.start();
    m_systemBus = std::make_unique<PrivateBus>(PrivateBus::Kind::System, runtimeFolder(), processes());
    setEnvironment(u"DBUS_SYSTEM_BUS_ADDRESS"_s, m_systemBus->address());

    QProcessEnvironment variables = compositorEnvironment();
    variables.insert(u"DBUS_SYSTEM_BUS_ADDRESS"_s, m_systemBus->address());
    m_compositor.setProcessEnvironment(variables);
    m_compositor.setProcessChannelMode(QProcess::MergedChannels);
    m_compositor.setStandardOutputFile(homeFolder() + u"/gnome-shell.log"_s);
    QStringList arguments{u"--headless"_s, u"--virtual-monitor"_s,
                          u"%1x%2"_s.arg(options.screen.width()).arg(options.screen.height()),
                          u"--wayland-display"_s, u"wayland-gnome"_s};
    if (!options.xwayland) arguments << u"--no-x11"_s;
    if (!processes().start(m_compositor, u"gnome-shell"_s, arguments)) return;
    if (!waitForDisplay(m_compositor, u"wayland-gnome"_s)) return;
    if (options.xwayland) {
        QString display;
        if (!waitUntil([&] { return !(display = xwaylandDisplayOf(m_compositor)).isEmpty(); }, 30'000)) {
            ADD_FAILURE() << "GNOME Shell opened no X display for Xwayland";
            return;
        }
        setEnvironment(u"DISPLAY"_s, display);
        // Mutter's Xwayland admits only the holders of the cookie it writes in the runtime folder.
        const QStringList cookies =
            QDir(runtimeFolder()).entryList({u".mutter-Xwaylandauth.*"_s}, QDir::Files | QDir::Hidden);
        if (cookies.isEmpty()) {
            ADD_FAILURE() << "GNOME Shell wrote no Xauthority file for its Xwayland";
            return;
        }
        setEnvironment(u"XAUTHORITY"_s, runtimeFolder() + u"/"_s + cookies.first());
    }
    if (!sessionBus().waitForName(u"org.gnome.Shell"_s) ||
        !sessionBus().waitForName(u"org.gnome.Mutter.RemoteDesktop"_s)) {
        ADD_FAILURE() << "GNOME Shell did not take its names on the session bus";
        return;
    }
    // GNOME Shell opens the overview as the last step of its start; closed,
    // it gives the keys to the windows.
    const QDBusConnection bus = sessionBus().connection();
    const auto overviewActive = [&] {
        const QDBusReply<QDBusVariant> active = bus.call(shellProperty(u"Get"_s, {}));
        return active.isValid() && active.value().variant().toBool();
    };
    if (!waitUntil(overviewActive, 30'000)) {
        ADD_FAILURE() << "GNOME Shell did not finish its start (no overview)";
        return;
    }
    bus.call(shellProperty(u"Set"_s, {QVariant::fromValue(QDBusVariant(false))}));
    if (!waitUntil([&] { return !overviewActive(); }, 30'000)) {
        ADD_FAILURE() << "GNOME Shell's overview did not close";
        return;
    }
    if (!startPortal(u"/usr/libexec/xdg-desktop-portal-gnome"_s, u"org.freedesktop.impl.portal.desktop.gnome"_s, {u"gnome.portal"_s, u"gnome-shell.portal"_s})) {
        return;
    }
    // Unasked, the portal asks the user once whether programs may take
    // screenshots; this user has said yes before.
    QDBusMessage allowScreenshots = QDBusMessage::createMethodCall(
        u"org.freedesktop.impl.portal.PermissionStore"_s, u"/org/freedesktop/impl/portal/PermissionStore"_s,
        u"org.freedesktop.impl.portal.PermissionStore"_s, u"SetPermission"_s);
    allowScreenshots << u"screenshot"_s << true << u"screenshot"_s << QString() << QStringList{u"yes"_s};
    if (const QDBusMessage answer = bus.call(allowScreenshots); answer.type() == QDBusMessage::ErrorMessage) {
        ADD_FAILURE() << "the permission store refused: " << answer.errorMessage().toStdString();
        return;
    }
    m_keyboard = std::make_unique<MutterRemoteDesktop>(sessionBus().connection());
    if (!m_keyboard->isReady()) return;
    setReady(started.elapsed());
}

GnomeDesktop::~GnomeDesktop() {
    m_keyboard.reset();
    stopPortal();
    // GNOME Shell 43 may crash on SIGTERM as it tears down; nothing of it needs a clean end.
    ProcessGroup::kill(m_compositor);
    m_systemBus.reset();
}

void GnomeDesktop::pressKey(quint32 code) {
    if (m_keyboard) m_keyboard->key(code, true);
}

void GnomeDesktop::releaseKey(quint32 code) {
    if (m_keyboard) m_keyboard->key(code, false);
}

void GnomeDesktop::answerRemoteDesktopDialog(bool allow) {
    // The dialog's keyboard order: Cancel, the switch, Share.
    const std::vector<quint32> keys = allow ? std::vector<quint32>{KEY_TAB, KEY_SPACE, KEY_TAB, KEY_TAB, KEY_SPACE}
                                            : std::vector<quint32>{KEY_TAB, KEY_SPACE, KEY_TAB, KEY_SPACE};
    for (const quint32 key : keys) {
        pressKey(key);
        releaseKey(key);
        // GTK makes Share usable only after it has drawn the switch on: keys
        // that come all at once pass it by.
        waitUntil([] { return false; }, 150);
    }
}

QImage GnomeDesktop::screenshot() {
    const QDBusConnection bus = sessionBus().connection();
    PortalRequest request(bus);
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s,
                                                       u"/org/freedesktop/portal/desktop"_s,
                                                       u"org.freedesktop.portal.Screenshot"_s, u"Screenshot"_s);
    call << QString() << QVariantMap{{u"handle_token"_s, request.handleToken()}, {u"interactive"_s, false}};
    const QDBusMessage answer = bus.call(call, QDBus::Block, 20'000);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        ADD_FAILURE() << "the Screenshot portal refused: " << answer.errorMessage().toStdString();
        return {};
    }
    const std::optional<PortalRequest::Response> response = request.wait();
    if (!response || response->code != 0) {
        ADD_FAILURE() << "the Screenshot portal gave no screenshot"
                      << (response ? " (response " + std::to_string(response->code) + ")" : std::string());
        return {};
    }
    const QString path = QUrl(response->results.value(u"uri"_s).toString()).toLocalFile();
    QImage image(path);
    QFile::remove(path);
    return image;
}

}  // namespace quillory::test
