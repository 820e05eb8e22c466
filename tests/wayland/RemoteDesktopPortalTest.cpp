// The RemoteDesktop portal types into the focused window on KWin and on
// GNOME Shell; GNOME asks its user first, and the test answers through
// mutter's own API as that user would.
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/FieldWindow.h"
#include "support/wayland/GnomeDesktop.h"
#include "support/wayland/PortalRequest.h"
#include "support/wayland/WaylandDesktop.h"

#include <QDBusMessage>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace quillory::test {
namespace {

using namespace Qt::StringLiterals;

QDBusMessage remoteDesktopCall(const QString &method) {
    return QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
                                          u"org.freedesktop.portal.RemoteDesktop"_s, method);
}

struct DialogCase {
    std::string name;
    WaylandDesktop::Kind desktop;
    bool asks;  // whether the desktop asks its user on Start
};

class RemoteDesktopPortalTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(RemoteDesktopPortalTest, TypesKeysymsIntoTheFocusedFieldOnceStarted) {
    const std::unique_ptr<WaylandDesktop> desktop = WaylandDesktop::start(GetParam().desktop);
    ASSERT_TRUE(desktop->isReady());
    const QDBusConnection bus = desktop->sessionBus().connection();
    FieldWindow field(u"Remote"_s, FieldWindow::Toolkit::Qt, desktop->environment());
    ASSERT_TRUE(waitUntil([&] { return field.isActive(); }));

    PortalRequest created(bus);
    QDBusMessage create = remoteDesktopCall(u"CreateSession"_s);
    create << QVariantMap{{u"handle_token"_s, created.handleToken()}, {u"session_handle_token"_s, u"quillory_test"_s}};
    bus.call(create);
    const std::optional<PortalRequest::Response> session = created.wait();
    ASSERT_TRUE(session && session->code == 0) << "no remote desktop session";
    const QDBusObjectPath handle(session->results.value(u"session_handle"_s).toString());

    PortalRequest selected(bus);
    QDBusMessage select = remoteDesktopCall(u"SelectDevices"_s);
    select << QVariant::fromValue(handle) << QVariantMap{{u"handle_token"_s, selected.handleToken()}, {u"types"_s, 1u}};
    bus.call(select);
    ASSERT_TRUE(selected.wait()) << "the keyboard was not selected";

    PortalRequest started(bus);
    QDBusMessage start = remoteDesktopCall(u"Start"_s);
    start << QVariant::fromValue(handle) << QString() << QVariantMap{{u"handle_token"_s, started.handleToken()}};
    bus.call(start);
    if (GetParam().asks) {
        // The dialog takes the keyboard focus when it shows.
        ASSERT_TRUE(waitUntil([&] { return !field.isActive(); })) << "no dialog came up";
        dynamic_cast<GnomeDesktop &>(*desktop).answerRemoteDesktopDialog(true);
    }
    const std::optional<PortalRequest::Response> answer = started.wait();
    ASSERT_TRUE(answer && answer->code == 0) << "the session did not start";
    EXPECT_EQ(answer->results.value(u"devices"_s).toUInt(), 1u) << "the keyboard was not granted";
    ASSERT_TRUE(waitUntil([&] { return field.isActive(); })) << "the field did not get the focus back";

    for (const int keysym : {XKB_KEY_h, XKB_KEY_i}) {
        for (const uint state : {1u, 0u}) {
            QDBusMessage key = remoteDesktopCall(u"NotifyKeyboardKeysym"_s);
            key << QVariant::fromValue(handle) << QVariantMap{} << keysym << state;
            const QDBusMessage sent = bus.call(key);
            ASSERT_NE(sent.type(), QDBusMessage::ErrorMessage) << sent.errorMessage().toStdString();
        }
    }
    EXPECT_TRUE(waitUntil([&] { return field.text() == u"hi"_s; })) << field.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, RemoteDesktopPortalTest,
                         ::testing::Values(DialogCase{"KWin", WaylandDesktop::Kind::KWin, false},
                                           DialogCase{"Gnome", WaylandDesktop::Kind::Gnome, true}),
                         CaseName{});

}  // namespace
}  // namespace quillory::test
