// KWin's test desktop serves the GlobalShortcuts portal for real: shortcuts
// given when the session is created fire Activated when their keys go down
// through KWin's fake input, and Deactivated when they come up.
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/FieldWindow.h"
#include "support/wayland/PortalRequest.h"
#include "support/wayland/WaylandDesktop.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <vector>

namespace quillory::test {

struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

inline QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace quillory::test

Q_DECLARE_METATYPE(quillory::test::PortalShortcut)

namespace quillory::test {

// What the portal says of a session's shortcuts, in order.
class ShortcutEvents : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString signal;
        QString shortcut;
    };

    explicit ShortcutEvents(QDBusConnection bus) {
        for (const char *name : {"Activated", "Deactivated"}) {
            bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                        QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QString::fromLatin1(name), this,
                        SLOT(record(QDBusMessage)));
        }
    }

    std::vector<Event> events;

private Q_SLOTS:
    void record(const QDBusMessage &message) { events.push_back({message.member(), message.arguments().value(1).toString()}); }
};

namespace {

using namespace Qt::StringLiterals;

class GlobalShortcutsPortal {
public:
    GlobalShortcutsPortal() : m_desktop(WaylandDesktop::start(WaylandDesktop::Kind::KWin)) {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
    }

    WaylandDesktop &desktop() { return *m_desktop; }

    // A session with the one shortcut "dictate", its trigger in the portal's
    // notation ("CTRL+ALT+d", or a keysym alone: "Control_L"). KWin 5.27
    // registers the shortcuts given here, with no dialog.
    bool createSession(const QString &trigger) {
        const QDBusConnection bus = m_desktop->sessionBus().connection();
        PortalRequest request(bus);
        QDBusMessage create = QDBusMessage::createMethodCall(
            u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop"_s,
            u"org.freedesktop.portal.GlobalShortcuts"_s, u"CreateSession"_s);
        const QList<PortalShortcut> shortcuts{
            {u"dictate"_s, {{u"description"_s, u"Dictate"_s}, {u"preferred_trigger"_s, trigger}}}};
        create << QVariantMap{{u"handle_token"_s, request.handleToken()},
                              {u"session_handle_token"_s, u"quillory_test"_s},
                              {u"shortcuts"_s, QVariant::fromValue(shortcuts)}};
        const QDBusMessage created = bus.call(create);
        if (created.type() == QDBusMessage::ErrorMessage) {
            ADD_FAILURE() << "CreateSession failed: " << created.errorMessage().toStdString();
            return false;
        }
        const std::optional<PortalRequest::Response> response = request.wait();
        if (!response || response->code != 0) {
            ADD_FAILURE() << "the portal gave no session";
            return false;
        }
        return true;
    }

private:
    std::unique_ptr<WaylandDesktop> m_desktop;
};

std::vector<QString> signalsOf(const ShortcutEvents &events) {
    std::vector<QString> names;
    for (const auto &event : events.events) names.push_back(event.signal + u' ' + event.shortcut);
    return names;
}

struct TriggerCase {
    std::string name;
    QString trigger;
    std::vector<quint32> keys;
};

class GlobalShortcutsPortalTest : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(GlobalShortcutsPortalTest, ReportsThePressAndTheReleaseOfAShortcutGivenAtCreation) {
    GlobalShortcutsPortal portal;
    ASSERT_TRUE(portal.desktop().isReady());
    ShortcutEvents shortcuts(portal.desktop().sessionBus().connection());
    ASSERT_TRUE(portal.createSession(GetParam().trigger));

    const std::vector<quint32> &keys = GetParam().keys;
    for (const quint32 key : keys) portal.desktop().pressKey(key);
    EXPECT_TRUE(waitUntil([&] { return !shortcuts.events.empty(); }, 5'000)) << "no Activated";
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) portal.desktop().releaseKey(*key);
    EXPECT_TRUE(waitUntil([&] { return shortcuts.events.size() >= 2; }, 5'000)) << "no Deactivated";

    EXPECT_EQ(signalsOf(shortcuts), (std::vector<QString>{u"Activated dictate"_s, u"Deactivated dictate"_s}));
}

INSTANTIATE_TEST_SUITE_P(Triggers, GlobalShortcutsPortalTest,
                         ::testing::Values(TriggerCase{"CtrlAltD", u"CTRL+ALT+d"_s, {KEY_LEFTCTRL, KEY_LEFTALT, KEY_D}},
                                           TriggerCase{"LogoH", u"LOGO+h"_s, {KEY_LEFTMETA, KEY_H}},
                                           TriggerCase{"LeftCtrlAlone", u"Control_L"_s, {KEY_LEFTCTRL}}),
                         CaseName{});

// The default dictation shortcut is Left Ctrl held alone: bound through the
// portal, it must not take Ctrl from the applications' own chords.
TEST(GlobalShortcutsPortalModifierTest, AChordEndsAModifierShortcutAndStillReachesTheFocusedField) {
    GlobalShortcutsPortal portal;
    ASSERT_TRUE(portal.desktop().isReady());
    ShortcutEvents shortcuts(portal.desktop().sessionBus().connection());
    ASSERT_TRUE(portal.createSession(u"Control_L"_s));
    FieldWindow field(u"Chords"_s, FieldWindow::Toolkit::Qt, portal.desktop().environment());
    ASSERT_TRUE(waitUntil([&] { return field.isActive(); }));
    portal.desktop().type(u"hello"_s);
    ASSERT_TRUE(waitUntil([&] { return field.text() == u"hello"_s; }));

    portal.desktop().pressKey(KEY_LEFTCTRL);
    EXPECT_TRUE(waitUntil([&] { return shortcuts.events.size() == 1; }, 5'000)) << "no Activated";
    // Ctrl+A, select all: KWin ends the shortcut as the other key comes up, Ctrl still held.
    portal.desktop().pressKey(KEY_A);
    portal.desktop().releaseKey(KEY_A);
    EXPECT_TRUE(waitUntil([&] { return shortcuts.events.size() == 2; }, 5'000)) << "no Deactivated";
    portal.desktop().releaseKey(KEY_LEFTCTRL);
    portal.desktop().type(u"x"_s);

    EXPECT_TRUE(waitUntil([&] { return field.text() == u"x"_s; })) << field.text().toStdString();
    EXPECT_EQ(signalsOf(shortcuts), (std::vector<QString>{u"Activated dictate"_s, u"Deactivated dictate"_s}));
}

}  // namespace
}  // namespace quillory::test

#include "GlobalShortcutsPortalTest.moc"
