// The Wayland test desktops themselves: each starts, shows Wayland-native Qt
// and GTK fields (and an X11 one through Xwayland where the desktop has it),
// types into them through its own mechanism, shows them in its screenshots,
// and leaves nothing running when it stops or when its test program dies.
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/FieldWindow.h"
#include "support/wayland/WaylandDesktop.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>


namespace quillory::test {
namespace {

using namespace Qt::StringLiterals;
using Kind = WaylandDesktop::Kind;
using Toolkit = FieldWindow::Toolkit;

bool groupGone(pid_t group) { return !ProcessGroup::isRunning(group); }

struct FieldCase {
    std::string name;
    Kind desktop;
    Toolkit toolkit;
    // The field is an X11 client of the desktop's Xwayland instead of a Wayland one.
    bool throughXwayland = false;
};

class WaylandFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(WaylandFieldTest, TypesIntoTheFocusedFieldShowsItAndStopsCleanly) {
    const FieldCase &row = GetParam();
    std::unique_ptr<WaylandDesktop> desktop =
        WaylandDesktop::start(row.desktop, WaylandDesktop::Options{.xwayland = row.throughXwayland});
    ASSERT_TRUE(desktop->isReady());
    const QImage empty = desktop->screenshot();
    ASSERT_FALSE(empty.isNull());

    QProcessEnvironment environment = desktop->environment();
    if (row.throughXwayland) {
        ASSERT_TRUE(environment.contains(u"DISPLAY"_s));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    } else {
        // Without a DISPLAY the field can only be a Wayland client.
        ASSERT_FALSE(environment.contains(u"DISPLAY"_s));
    }
    FieldWindow field(u"Wayland field"_s, row.toolkit, environment);
    EXPECT_TRUE(waitUntil([&] { return field.isActive(); })) << "the field did not get the keyboard focus";

    if (row.throughXwayland) {
        // Xwayland may drop the first key after its window got the focus
        // (measured on KWin: "ello", about 1 run in 10); Shift takes that loss.
        desktop->pressKey(KEY_LEFTSHIFT);
        desktop->releaseKey(KEY_LEFTSHIFT);
    }
    desktop->type(u"hello"_s);
    EXPECT_TRUE(waitUntil([&] { return field.text() == u"hello"_s; })) << field.text().toStdString();

    // The compositor may show the new window a frame or two later.
    QImage shown;
    const bool changed = waitUntil([&] {
        shown = desktop->screenshot();
        return shown.isNull() || shown.convertToFormat(QImage::Format_RGB32) != empty.convertToFormat(QImage::Format_RGB32);
    });
    ASSERT_FALSE(shown.isNull());
    shown.save(QStringLiteral(SCREENSHOT_DIR) + u"/"_s + QString::fromStdString(row.name) + u".png"_s);
    EXPECT_EQ(shown.size(), WaylandDesktop::Options{}.screen);
    EXPECT_TRUE(changed) << "the screenshots do not show the new window";

    field.close();
    const pid_t group = desktop->processes().id();
    desktop.reset();
    EXPECT_TRUE(groupGone(group)) << "a process of the stopped desktop is still running";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandFieldTest,
                         ::testing::Values(FieldCase{"SwayQt", Kind::Sway, Toolkit::Qt},
                                           FieldCase{"SwayGtk", Kind::Sway, Toolkit::Gtk},
                                           FieldCase{"KWinQt", Kind::KWin, Toolkit::Qt},
                                           FieldCase{"KWinGtk", Kind::KWin, Toolkit::Gtk},
                                           FieldCase{"KWinXwaylandQt", Kind::KWin, Toolkit::Qt, true},
                                           FieldCase{"GnomeQt", Kind::Gnome, Toolkit::Qt},
                                           FieldCase{"GnomeGtk", Kind::Gnome, Toolkit::Gtk},
                                           FieldCase{"GnomeXwaylandQt", Kind::Gnome, Toolkit::Qt, true}),
                         CaseName{});

struct DesktopCase {
    std::string name;
    std::string argument;
};

class WaylandDesktopLifetimeTest : public ::testing::TestWithParam<DesktopCase> {};

// The desktop's own program is killed outright, as a crashed test would be:
// its compositor, buses, portal, Xwayland and keyboard go with it.
TEST_P(WaylandDesktopLifetimeTest, EndsWhenItsProgramIsKilled) {
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    session.start(QStringLiteral(WAYLAND_SESSION_PATH), {QString::fromStdString(GetParam().argument), u"--xwayland"_s});
    pid_t group = 0;
    ASSERT_TRUE(waitUntil([&] {
        while (session.canReadLine()) {
            const QByteArray line = session.readLine().trimmed();
            if (line.startsWith("group ")) group = line.mid(6).toInt();
            if (line.startsWith("ready ")) return true;
        }
        return session.state() == QProcess::NotRunning;
    }, 60'000));
    ASSERT_GT(group, 0) << "the desktop did not start";
    ASSERT_FALSE(groupGone(group));

    session.kill();
    session.waitForFinished(5'000);
    EXPECT_TRUE(waitUntil([&] { return groupGone(group); }, 20'000)) << "the desktop outlived its program";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandDesktopLifetimeTest,
                         ::testing::Values(DesktopCase{"Sway", "sway"}, DesktopCase{"KWin", "kwin"},
                                           DesktopCase{"Gnome", "gnome"}),
                         CaseName{});

}  // namespace
}  // namespace quillory::test
