/*
 * Checks the parts that make the program a well-behaved desktop application: ending only when the
 * library is ready, running once per data folder, starting at login, and living on in the tray
 * when its window is closed. Most tests drive one object directly and watch its signals, files or
 * widgets. The single-instance tests go further and let processes of another user occupy the
 * places where the socket could go, which needs the right to change owners and to run programs as
 * someone else. Environment variables steer where the socket lands, so they are set before its
 * path is computed.
 */
#include "channel/Errors.h"
#include "channel/ShortcutBinding.h"
#include "desktop/AutostartEntry.h"
#include "desktop/MainWindow.h"
#include "desktop/SingleInstance.h"
#include "desktop/StatusTrayIcon.h"
#include "desktop/TerminationHandshake.h"

#include "support/Await.h"
#include "support/CaseName.h"
#include "support/LinuxWording.h"
#include "support/OtherUser.h"
#include "support/ScopedEnvironment.h"
#include "support/VisibleTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace quillory::host {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The library's answer and the safety net race; only the first lets the program end.
TEST(TerminationHandshakeTest, TheLibrarysReplyEndsTheWaitAndARepeatedQuitChangesNothing) {
    // Keeps the callback that the handshake hands out, so the test decides when the library
    // answers.
    std::function<void()> reply;
    int prepared = 0;
    // Ten minutes is far beyond the length of the test, so only the reply can cause the ready
    // signal.
    TerminationHandshake handshake([&](std::function<void()> done) { ++prepared, reply = std::move(done); }, 10min);
    int ready = 0;
    QObject::connect(&handshake, &TerminationHandshake::ready, &handshake, [&] { ++ready; });

    // False tells the caller to hold the quit back until ready is emitted. The second request must
    // not prepare again, which the count of 1 shows.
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
    // Here the reply is withheld, so the 50 ms limit is what ends the wait.
    TerminationHandshake handshake([&](std::function<void()> done) { reply = std::move(done); }, 50ms);
    int ready = 0;
    QObject::connect(&handshake, &TerminationHandshake::ready, &handshake, [&] { ++ready; });
    EXPECT_FALSE(handshake.requestTermination());
    ASSERT_TRUE(test::waitUntil([&] { return ready == 1; }));
    reply();
    // Gives a signal that might be queued the chance to arrive before the count is checked.
    test::processEvents();
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(handshake.isReady());
}

TEST(SingleInstanceTest, ASecondStartFindsTheFirstAndAsksForItsWindow) {
    QTemporaryDir directory;
    const QString socket = SingleInstance::socketPath(directory.path());
    // A trailing slash does not change the path, so the same folder written in two ways leads to
    // the same instance. A different folder has its own socket and can have its own instance.
    EXPECT_EQ(socket, SingleInstance::socketPath(directory.path() + u"/"_s));
    EXPECT_NE(socket, SingleInstance::socketPath(directory.path() + u"/other"_s));
    SingleInstance first(socket);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, &first, [&] { ++activations; });

    SingleInstance second(socket);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::alreadyRunning);
    // The request travels through the socket to the first object, whose signal needs the event
    // loop, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return activations == 1; }));
}

TEST(SingleInstanceTest, ASocketLeftByACrashedProgramIsTakenOver) {
    QTemporaryDir directory;
    const QString socket = directory.path() + u"/quillory-test"_s;
    // A plain file at the socket's path has nobody listening behind it, as is the case after a
    // crash. The claim must replace it and not take it for a running program.
    QFile stale(socket);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance instance(socket);
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::claimed);
}

// Another user on the machine who wants to keep Quillory from starting plants
// listening sockets wherever they can write, under the names Quillory would
// pick: the start still becomes the one instance, its socket in a folder only
// this user can enter, or it says why it cannot.
enum class RuntimeFolder { none, ours, oursOpenToOthers, theirs };

// The defaults let a row name only what sets it apart. A refusal holds a part of the expected
// error message and also selects which half of the test runs.
struct PlantCase {
    std::string name;
    RuntimeFolder runtime;  // what XDG_RUNTIME_DIR names
    bool plantedInOurFolder = false;  // their socket moved into our runtime folder (as root could)
    bool cacheFolderTaken = false;    // our cache folder's Quillory folder is theirs
    QString refusal;                  // empty: the start becomes the instance
};

// Another user's program listening on a local socket.
class PlantedSocket {
public:
    // The user is set before the start, since the process takes on its identity when it is
    // launched. The script accepts each connection and closes it at once, so to a client that only
    // tries to connect it looks like a live instance. The constructor returns after the script has
    // printed its line, when the socket is already listening.
    PlantedSocket(const test::OtherUser &user, const QString &path) {
        user.runAs(m_process);
        m_process.start(u"/usr/bin/python3"_s,
                        {u"-c"_s,
                         u"import socket, sys\n"
                         u"s = socket.socket(socket.AF_UNIX)\ns.bind(sys.argv[1])\ns.listen(8)\n"
                         u"print('listening', flush=True)\n"
                         u"while True: s.accept()[0].close()\n"_s,
                         path});
        EXPECT_TRUE(test::waitUntil([this] { return m_process.canReadLine() || m_process.waitForReadyRead(0); }))
            << "the other user could not listen on " << path.toStdString() << ": "
            << m_process.readAllStandardError().toStdString();
    }
    // The script loops forever, so it has to be killed; waiting afterwards lets QProcess see the
    // end before it is destroyed.
    ~PlantedSocket() {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
    PlantedSocket(const PlantedSocket &) = delete;
    PlantedSocket &operator=(const PlantedSocket &) = delete;

private:
    QProcess m_process;
};

class SingleInstanceAgainstAnotherUser : public ::testing::TestWithParam<PlantCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(other.isAvailable());
        // Others may pass through, as through /tmp and a home folder.
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(shared()));
        // Everyone may create entries here, but the sticky bit lets only an entry's owner, the
        // folder's owner or root remove or rename it, as in /tmp.
        ASSERT_EQ(::chmod(QFile::encodeName(shared()).constData(), 01777), 0);
    }

    QString shared() const { return base.filePath(u"tmp"_s); }
    // Serves only as input for the socket's name; the folder itself is not created.
    QString data() const { return base.filePath(u"data"_s); }
    // A folder with `mode`, ours or the other user's.
    void makeFolder(const QString &path, mode_t mode, bool theirs) {
        ASSERT_TRUE(QDir().mkpath(path));
        // Set explicitly because the umask limits the mode that mkpath gives. Changing the owner
        // afterwards needs root's rights.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        if (theirs) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), other.uid(), other.gid()), 0);
        }
    }
    // The socket name a start picks in `folder`.
    QString nameIn(const QString &folder) const {
        // Takes just the file name from the path a start would use and puts it in another folder,
        // so a planted socket has exactly the name Quillory looks for.
        return folder + u'/' + QFileInfo(SingleInstance::socketPath(data())).fileName();
    }

    QTemporaryDir base;
    test::OtherUser other;
    test::ScopedEnvironment environment;
    // Declared last and so destroyed first: the listening processes end before the folder with
    // their sockets is removed.
    std::vector<std::unique_ptr<PlantedSocket>> plants;
};

TEST_P(SingleInstanceAgainstAnotherUser, TheStartBecomesTheInstanceOrSaysWhy) {
    const PlantCase &row = GetParam();
    // These come before the first call of nameIn or socketPath, which would otherwise choose a
    // folder from the environment of the test run.
    environment.set("TMPDIR", shared());
    environment.set("XDG_CACHE_HOME", base.filePath(u"cache"_s));
    const QString runtime = base.filePath(u"run"_s);
    switch (row.runtime) {
    case RuntimeFolder::none: environment.set("XDG_RUNTIME_DIR", QString()); break;
    case RuntimeFolder::ours: makeFolder(runtime, 0700, false); break;
    case RuntimeFolder::oursOpenToOthers: makeFolder(runtime, 0777, false); break;
    case RuntimeFolder::theirs: makeFolder(runtime, 0700, true); break;
    }
    if (row.runtime != RuntimeFolder::none) environment.set("XDG_RUNTIME_DIR", runtime);
    if (row.cacheFolderTaken) makeFolder(base.filePath(u"cache/Quillory"_s), 0755, true);

    // Wherever they can write: the shared temporary folder, under the runtime
    // folder Qt falls back to and under the socket's name, and an open runtime folder.
    const passwd *me = getpwuid(::geteuid());
    makeFolder(shared() + u"/runtime-"_s + QString::fromLocal8Bit(me->pw_name), 0700, true);
    plants.push_back(std::make_unique<PlantedSocket>(other, nameIn(shared())));
    // Only in these two cases can the other user create a socket in the runtime folder; with mode
    // 0700 and our ownership the bind would fail.
    if (row.runtime == RuntimeFolder::oursOpenToOthers || row.runtime == RuntimeFolder::theirs) {
        plants.push_back(std::make_unique<PlantedSocket>(other, nameIn(runtime)));
    }
    if (row.plantedInOurFolder) {
        // The other user cannot bind inside our closed folder, so the socket is made in theirs and
        // then moved. A rename keeps its owner and the listening process behind it, so it still
        // answers at the new path.
        const QString theirs = base.filePath(u"theirs"_s);
        makeFolder(theirs, 0700, true);
        plants.push_back(std::make_unique<PlantedSocket>(other, theirs + u"/socket"_s));
        ASSERT_EQ(::rename(QFile::encodeName(theirs + u"/socket"_s).constData(),
                           QFile::encodeName(nameIn(runtime)).constData()), 0);
    }

    const QString socket = SingleInstance::socketPath(data());
    SingleInstance instance(socket);
    if (!row.refusal.isEmpty()) {
        // The claim must throw instead of reporting alreadyRunning, because a start that ended
        // quietly would leave the user without a program or a reason.
        const auto failure = test::thrown<StateError>([&] { instance.claim(); });
        ASSERT_TRUE(failure);
        EXPECT_TRUE(QString::fromUtf8(failure->what()).contains(row.refusal)) << failure->what();
        return;
    }
    // Claimed despite the planted sockets: had the start connected to one of them, it would report
    // alreadyRunning here.
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::claimed) << socket.toStdString();
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(socket).absolutePath()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_uid, ::geteuid());
    // The mask 077 keeps the rights of group and others. A folder of mode 0700 gives 0 and passes,
    // one of 0755 gives 055 and fails.
    EXPECT_EQ(folder.st_mode & 077, 0u) << "others may enter the socket's folder " << socket.toStdString();
    SingleInstance second(socket);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::alreadyRunning) << "a second start of ours finds it";
}

// Only the last row expects a refusal: without a runtime folder the socket needs the Quillory
// folder in the cache, and that belongs to the other user.
INSTANTIATE_TEST_SUITE_P(
    Plants, SingleInstanceAgainstAnotherUser,
    ::testing::Values(PlantCase{.name = "NoRuntimeFolder", .runtime = RuntimeFolder::none},
                      PlantCase{.name = "RuntimeFolderOpenToOthers", .runtime = RuntimeFolder::oursOpenToOthers},
                      PlantCase{.name = "RuntimeFolderOfAnotherUser", .runtime = RuntimeFolder::theirs},
                      PlantCase{.name = "TheirSocketInOurFolder", .runtime = RuntimeFolder::ours,
                                .plantedInOurFolder = true},
                      PlantCase{.name = "OurCacheFolderIsTheirs", .runtime = RuntimeFolder::none,
                                .cacheFolderTaken = true,
                                .refusal = u"Quillory cannot start: its socket folder "_s}),
    test::CaseName());

TEST(AutostartEntryTest, TheToggleWritesAndRemovesTheDesktopEntry) {
    QTemporaryDir directory;
    // The space in the path is deliberate: an Exec line splits its arguments at spaces, so the
    // entry has to put the program in quotes.
    AutostartEntry entry(u"/opt/My Apps/quillory"_s, directory.path() + u"/autostart"_s);
    EXPECT_FALSE(entry.isEnabled());
    ASSERT_TRUE(entry.setEnabled(true));
    EXPECT_TRUE(entry.isEnabled());
    QFile file(entry.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(contents.startsWith(u"[Desktop Entry]\n"_s));
    // The line breaks in the search text tie the key to a whole line, so a longer key or value
    // that merely contains it does not match.
    EXPECT_TRUE(contents.contains(u"\nExec=\"/opt/My Apps/quillory\"\n"_s));
    EXPECT_TRUE(contents.contains(u"\nType=Application\n"_s));
    ASSERT_TRUE(entry.setEnabled(false));
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_TRUE(entry.setEnabled(false));  // already off
}

TEST(MainWindowTest, ClosingOnlyHidesTheWindowThatShowsTheLibrarysWidget) {
    int built = 0;
    QLabel *label = nullptr;
    // The window receives a function instead of a widget, so it can put off building until it is
    // first shown. The raw pointer stays usable after the move because the window keeps the label
    // alive.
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
    // window() gives the topmost ancestor, which proves that the label sits inside this window and
    // is not a window of its own.
    EXPECT_EQ(label->window(), &window);
    EXPECT_TRUE(label->isVisible());
    // close() returns false when the widget ignores the close event, and that keeps the content
    // for the next time it is shown.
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
    // Separators have no text, so they are written as a dash to make their positions part of the
    // comparison.
    for (QAction *action : tray.menu().actions()) titles << (action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(titles, (QStringList{u"Open Quillory"_s, u"-"_s, u"Start Dictation    Left Ctrl"_s,
                                   u"New Voice Note    Ctrl+Shift+X"_s, u"-"_s, u"Start Quillory at Login"_s,
                                   u"Quit Quillory"_s}));
    test::expectLinuxWording(test::menuTexts(&tray.menu()) << tray.toolTip(), "the tray menu");
    // Only the part after the four spaces changes. "Start Dictation    Left Ctrl" becomes "Start
    // Dictation    F5", and an empty shortcut leaves the title with its trailing spaces.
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
    // Icons have no comparison of their own, so both are drawn at 22 pixels and their images
    // compared; equal images would leave the user unable to see that a recording is running.
    EXPECT_FALSE(StatusTrayIcon::statusImage(true).pixmap(22).toImage() ==
                 StatusTrayIcon::statusImage(false).pixmap(22).toImage());
}

}  // namespace
}  // namespace quillory::host
