/*
 * Starts a dbus-daemon from a configuration written for it and gives the test a connection to it.
 * The constructor reads the address that the daemon prints, and only then sets the address and the
 * connection name; an empty name thus means that there is no bus. The connection is made on first
 * use and found again by its name in Qt's own list.
 */
#include "PrivateBus.h"

#include "support/Await.h"
#include "support/wayland/ProcessGroup.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

PrivateBus::PrivateBus(Kind kind, const QString &folder, ProcessGroup &group) {
    const QString type = kind == Kind::Session ? u"session"_s : u"system"_s;
    const QString configPath = folder + u"/"_s + type + u"-bus.conf"_s;
    QFile config(configPath);
    const QString text = uR"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>%1</type>
  <listen>unix:dir=%2</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)"_s.arg(type, folder);
    if (!config.open(QIODevice::WriteOnly) || config.write(text.toUtf8()) < 0) {
        ADD_FAILURE() << "cannot write " << configPath.toStdString();
        return;
    }
    // Closing flushes the text to disk before the daemon reads it.
    config.close();
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!group.start(m_daemon, u"dbus-daemon"_s,
                     {u"--config-file="_s + configPath, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s})) {
        return;
    }
    // The wait also ends when the daemon exits, so a failed start does not take the full 10 s; the
    // second check tells the two outcomes apart.
    if (!waitUntil([this] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; }, 10'000) ||
        !m_daemon.canReadLine()) {
        ADD_FAILURE() << "dbus-daemon did not report its address (install the dbus package)";
        return;
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    // The UUID keeps the names apart when one program has several buses of the same type.
    m_connectionName = u"quillory-test-"_s + type + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

PrivateBus::~PrivateBus() {
    // Qt keeps a named connection open until it is told to drop it, and this comes before the
    // daemon at its other end stops.
    if (!m_connectionName.isEmpty()) QDBusConnection::disconnectFromBus(m_connectionName);
    ProcessGroup::stop(m_daemon);
}

QDBusConnection PrivateBus::connection() const {
    QDBusConnection connection(m_connectionName);
    if (connection.isConnected()) return connection;
    return QDBusConnection::connectToBus(m_address, m_connectionName);
}

bool PrivateBus::waitForName(const QString &name, int timeoutMs) const {
    const QDBusConnection bus = connection();
    return waitUntil([&] { return bus.interface() && bus.interface()->isServiceRegistered(name).value(); },
                     timeoutMs);
}

}  // namespace quillory::test
