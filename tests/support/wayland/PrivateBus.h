#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace quillory::test {

class ProcessGroup;

// A private D-Bus bus (dbus-daemon) for one test desktop, its socket in
// `folder`. Nothing on it is started on demand: the desktop starts each
// service itself, so that nothing runs that the test did not ask for. Only
// the user who runs it may connect (the test programs run as that user).
class PrivateBus {
public:
    enum class Kind { Session, System };

    PrivateBus(Kind kind, const QString &folder, ProcessGroup &group);
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // "unix:path=…,guid=…"; empty when the bus did not start.
    QString address() const { return m_address; }
    // This test program's own connection to the bus.
    QDBusConnection connection() const;
    // Runs the event loop until `name` has an owner; false after `timeoutMs`.
    bool waitForName(const QString &name, int timeoutMs = 20'000) const;

private:
    QProcess m_daemon;
    QString m_address;
    QString m_connectionName;
};

}  // namespace quillory::test
