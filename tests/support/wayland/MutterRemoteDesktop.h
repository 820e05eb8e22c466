#pragma once

#include <QDBusConnection>
#include <QString>

namespace quillory::test {

// A keyboard on GNOME Shell through mutter's own RemoteDesktop D-Bus API (a
// session without screen cast), as GNOME's portal backend uses it: no
// approval dialog, which is the portal's.
class MutterRemoteDesktop {
public:
    explicit MutterRemoteDesktop(const QDBusConnection &bus);
    ~MutterRemoteDesktop();
    MutterRemoteDesktop(const MutterRemoteDesktop &) = delete;
    MutterRemoteDesktop &operator=(const MutterRemoteDesktop &) = delete;

    bool isReady() const { return !m_session.isEmpty(); }
    // By Linux (evdev) key code; false (with the test failed) when mutter refused it.
    bool key(quint32 code, bool pressed);

private:
    bool callSession(const QString &method, const QVariantList &arguments);

    QDBusConnection m_bus;
    QString m_session;
};

}  // namespace quillory::test
