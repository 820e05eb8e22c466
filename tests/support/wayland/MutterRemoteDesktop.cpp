/*
 * Opens a keyboard session with mutter over D-Bus and sends key events into it. The constructor
 * asks for a session object and starts it. The path of that object is both the target of the later
 * calls and the sign that the session is usable, so a failed start clears it again. Those calls
 * share one blocking helper, which turns a refusal into a test failure.
 */
#include "MutterRemoteDesktop.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

MutterRemoteDesktop::MutterRemoteDesktop(const QDBusConnection &bus) : m_bus(bus) {
    const QDBusReply<QDBusObjectPath> created = m_bus.call(QDBusMessage::createMethodCall(
        u"org.gnome.Mutter.RemoteDesktop"_s, u"/org/gnome/Mutter/RemoteDesktop"_s, u"org.gnome.Mutter.RemoteDesktop"_s,
        u"CreateSession"_s));
    if (!created.isValid()) {
        ADD_FAILURE() << "mutter refused a remote desktop session: " << created.error().message().toStdString();
        return;
    }
    // Set before Start is sent, because callSession addresses its call to this path.
    m_session = created.value().path();
    if (!callSession(u"Start"_s, {})) {
        m_session.clear();
        return;
    }
    // Mutter 43 drops the first key events of a new session (measured: the
    // "he" of "hello"); a tap of Shift takes that loss.
    key(KEY_LEFTSHIFT, true);
    key(KEY_LEFTSHIFT, false);
}

MutterRemoteDesktop::~MutterRemoteDesktop() {
    if (isReady()) callSession(u"Stop"_s, {});
}

bool MutterRemoteDesktop::key(quint32 code, bool pressed) {
    // The C++ types in the list decide the D-Bus signature: uint and bool go out as "ub".
    return isReady() && callSession(u"NotifyKeyboardKeycode"_s, {QVariant::fromValue(uint(code)), pressed});
}

bool MutterRemoteDesktop::callSession(const QString &method, const QVariantList &arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.gnome.Mutter.RemoteDesktop"_s, m_session,
                                                       u"org.gnome.Mutter.RemoteDesktop.Session"_s, method);
    call.setArguments(arguments);
    // A reply that does not come within 20 s is returned as an error message too, so the branch
    // below also covers a timeout.
    const QDBusMessage answer = m_bus.call(call, QDBus::Block, 20'000);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        ADD_FAILURE() << "mutter's remote desktop session refused " << method.toStdString() << ": "
                      << answer.errorMessage().toStdString();
        return false;
    }
    return true;
}

}  // namespace quillory::test
