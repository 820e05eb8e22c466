#include "channel/ShortcutBinding.h"
#include "desktop/AutostartEntry.h"
#include "desktop/MainWindow.h"
#include "desktop/SingleInstance.h"
#include "desktop/StatusTrayIcon.h"
#include "desktop/TerminationHandshake.h"

#include "support/Await.h"
#include "support/LinuxWording.h"
#include "support/VisibleTexts.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::host {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The library's answer and the safety net race; only the first lets the program end.
TEST(TerminationHandshakeTest, TheLibrarysReplyEndsTheWaitAndARepeatedQuitChangesNothing) {
    std::function<void()> reply;
    int prepared = 0;
    TerminationHandshake handshake([&](std::function<void()> done) { ++prepared, reply = std::move(done); }, 10min);
    int ready = 0;
    QObject::connect(&handshake, &TerminationHandshake::ready, &handshake, [&] { ++ready; });

    EXPECT_FALSE(handshake.requestTermination());
    EXPECT_FALSE(handshake.requestTermination());  // waiting: nothing new
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(ready, 0);
    reply();
    EXPECT_EQ(ready, 1);
    reply();  // a second answer does nothing
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(handshake.requestTermination());  // ready: proceed at once
}

TEST(TerminationHandshakeTest, TheTimeOutEndsTheWaitWhenTheLibraryNeverAnswersAndALateAnswerIsIgnored) {
    std::function<void()> reply;
    TerminationHandshake handshake([&](std::function<void()> done) { reply = std::move(done); }, 50ms);
    int ready = 0;
    QObject::connect(&handshake, &TerminationHandshake::ready, &handshake, [&] { ++ready; });
    EXPECT_FALSE(handshake.requestTermination());
    ASSERT_TRUE(test::waitUntil([&] { return ready == 1; }));
    reply();
    test::processEvents();
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(handshake.isReady());
}

TEST(SingleInstanceTest, ASecondStartFindsTheFirstAndAsksForItsWindow) {
    QTemporaryDir directory;
    const QString socket = SingleInstance::socketPath(directory.path());
    EXPECT_EQ(socket, SingleInstance::socketPath(directory.path() + u"/"_s));
    EXPECT_NE(socket, SingleInstance::socketPath(directory.path() + u"/other"_s));
    SingleInstance first(socket);
    ASSERT_TRUE(first.claim());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, &first, [&] { ++activations; });

    SingleInstance second(socket);
    EXPECT_FALSE(second.claim());
    ASSERT_TRUE(test::waitUntil([&] { return activations == 1; }));
}

TEST(SingleInstanceTest, ASocketLeftByACrashedProgramIsTakenOver) {
    QTemporaryDir directory;
    const QString socket = directory.path() + u"/quillory-test"_s;
    QFile stale(socket);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance instance(socket);
    EXPECT_TRUE(instance.claim());
}

TEST(AutostartEntryTest, TheToggleWritesAndRemovesTheDesktopEntry) {
    QTemporaryDir directory;
    AutostartEntry entry(u"/opt/My Apps/quillory"_s, directory.path() + u"/autostart"_s);
    EXPECT_FALSE(entry.isEnabled());
    ASSERT_TRUE(entry.setEnabled(true));
    EXPECT_TRUE(entry.isEnabled());
    QFile file(entry.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(contents.startsWith(u"[Desktop Entry]\n"_s));
    EXPECT_TRUE(contents.contains(u"\nExec=\"/opt/My Apps/quillory\"\n"_s));
    EXPECT_TRUE(contents.contains(u"\nType=Application\n"_s));
    ASSERT_TRUE(entry.setEnabled(false));
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_TRUE(entry.setEnabled(false));  // already off
}

TEST(MainWindowTest, ClosingOnlyHidesTheWindowThatShowsTheLibrarysWidget) {
    int built = 0;
    QLabel *label = nullptr;
    MainWindow window([&] {
        ++built;
        auto content = std::make_unique<QLabel>(u"library"_s);
        label = content.get();
        return content;
    });
    EXPECT_EQ(window.windowTitle(), u"Quillory"_s);
    EXPECT_EQ(window.minimumSize(), QSize(980, 680));
    EXPECT_EQ(built, 0);  // nothing is built for a window that stays in the tray
    window.showInFront();
    ASSERT_TRUE(test::waitUntil([&] { return window.isVisible(); }));
    ASSERT_EQ(built, 1);
    EXPECT_EQ(label->window(), &window);
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(window.close());  // the close is refused …
    EXPECT_FALSE(window.isVisible());  // … and the window hidden
    window.showInFront();
    ASSERT_TRUE(test::waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(built, 1);  // shown again, the same interface
}

TEST(StatusTrayIconTest, TheMenuCarriesTheShortcutsAndFollowsTheirChanges) {
    // The coordinator names the shortcuts as the user reads them.
    StatusTrayIcon tray(ShortcutBinding::defaultDictation().displayName(), ShortcutBinding::defaultNote().displayName(),
                        false);
    QStringList titles;
    for (QAction *action : tray.menu().actions()) titles << (action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(titles, (QStringList{u"Open Quillory"_s, u"-"_s, u"Start Dictation    Left Ctrl"_s,
                                   u"New Voice Note    Ctrl+Shift+X"_s, u"-"_s, u"Start Quillory at Login"_s,
                                   u"Quit Quillory"_s}));
    test::expectLinuxWording(test::menuTexts(&tray.menu()) << tray.toolTip(), "the tray menu");
    tray.updateShortcutMenu(u"F5"_s, QString());
    EXPECT_EQ(tray.menu().actions().at(2)->text(), u"Start Dictation    F5"_s);
    EXPECT_EQ(tray.menu().actions().at(3)->text(), u"New Voice Note    "_s);

    int quits = 0;
    QObject::connect(&tray, &StatusTrayIcon::quitRequested, &tray, [&] { ++quits; });
    tray.menu().actions().last()->trigger();
    EXPECT_EQ(quits, 1);

    EXPECT_EQ(tray.toolTip(), u"Quillory"_s);
    tray.updateStatusIcon(true);
    EXPECT_TRUE(tray.showsRecording());
    EXPECT_EQ(tray.toolTip(), u"Quillory is recording"_s);
    tray.updateStatusIcon(false);
    EXPECT_EQ(tray.toolTip(), u"Quillory"_s);
    EXPECT_FALSE(StatusTrayIcon::statusImage(true).pixmap(22).toImage() ==
                 StatusTrayIcon::statusImage(false).pixmap(22).toImage());
}

}  // namespace
}  // namespace quillory::host
