#include "insertion/TerminalPasteChords.h"
#include "insertion/TextInserter.h"
#include "platform/linux/QtClipboard.h"
#include "platform/x11/EwmhWorkspace.h"
#include "platform/x11/XTestKeyboard.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/FieldWindow.h"
#include "support/TestDesktop.h"
#include "support/TestKeyboard.h"
#include "support/XtermWindow.h"

#include <QClipboard>
#include <QFile>
#include <QProcess>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace quillory;
using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

using test::FieldWindow;
using test::XtermWindow;

class TextInserterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(workspace.isAvailable());
        ASSERT_TRUE(keyboard.isAvailable());
    }

    // Waits until the window is in front, as the window manager decides.
    bool waitUntilFront(quint64 window) {
        return test::waitUntil([&] { return workspace.isActive(RunningApplication{window}); }, 10'000);
    }
    // The text another window in front asks this program for (the clipboard it serves).
    QString clipboardText() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

    // Activates the target as the completion of a dictation does, then inserts.
    bool activateAndInsert(const RunningApplication &target, const QString &text) {
        workspace.activate(target);
        return test::await(inserter.waitForActivation(target, text, QDeadlineTimer(TextInserter::activationTimeout)));
    }

    const QString display = test::TestDesktop::instance()->displayName();
    EwmhWorkspace workspace{display};
    XTestKeyboard keyboard{display};
    test::TestKeyboard typing{display};
    QtClipboard clipboard;
    TextInserter inserter{workspace, keyboard, clipboard};
};

TEST_F(TextInserterTest, FrontmostApplicationIsTheActiveWindowWithItsProcess) {
    FieldWindow field(u"Notes – draft"_s);
    ASSERT_TRUE(waitUntilFront(field.window()));
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->window, field.window());
    EXPECT_EQ(front->pid, field.pid());
    EXPECT_EQ(front->instanceName, u"text_field_window"_s);
    EXPECT_EQ(front->title, u"Notes – draft"_s);
    EXPECT_EQ(TerminalPasteChords::chordFor(*front), PasteChord::controlV);
}

struct TextCase {
    std::string name;
    QString text;
    QString arrives;  // what the field holds afterwards
};

class InsertIntoQtField : public TextInserterTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(InsertIntoQtField, ArrivesAsTypedAfterTheTargetIsBroughtBack) {
    const TextCase &row = GetParam();
    FieldWindow target(u"Target"_s);
    ASSERT_TRUE(waitUntilFront(target.window()));
    const auto application = workspace.frontmostApplication();
    ASSERT_TRUE(application);
    FieldWindow other(u"Other"_s);
    ASSERT_TRUE(waitUntilFront(other.window()));

    EXPECT_TRUE(activateAndInsert(*application, row.text));
    EXPECT_TRUE(test::waitUntil([&] { return target.text() == row.arrives; }, 5'000)) << target.text().toStdString();
    EXPECT_EQ(other.text(), QString());
    EXPECT_EQ(clipboardText(), row.arrives);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InsertIntoQtField,
    ::testing::Values(TextCase{"Plain", u"Hello from Quillory."_s, u"Hello from Quillory."_s},
                      TextCase{"Accents", u"Café crème, déjà vu."_s, u"Café crème, déjà vu."_s},
                      TextCase{"Chinese", u"中文输入法测试"_s, u"中文输入法测试"_s},
                      TextCase{"Emoji", u"Ship it 🚀👍🏽"_s, u"Ship it 🚀👍🏽"_s},
                      // A model's answer is outside input: what would steer a terminal never arrives.
                      TextCase{"EscapeSequencesAndBell",
                               u"Hello\x1b[1;31m world\x1b[0m\x1b]0;new title\x07\x07 again\u009b2J."_s,
                               u"Hello world again."_s},
                      TextCase{"RightToLeftTextKeepsItsMarks", u"\u05e9\u05dc\u05d5\u05dd \u200fok"_s,
                               u"\u05e9\u05dc\u05d5\u05dd \u200fok"_s}),
    test::CaseName());

// A terminal takes a line break as Enter, and what it shows can be reordered:
// whatever the model said, the program in the terminal gets one line, with
// nothing that steers the terminal, and runs it only when the user presses Enter.
struct TerminalCase {
    std::string name;
    XtermWindow::Program program;
    QString text;
    QString shown;     // the end of the pasted line, once the terminal shows it
    QString received;  // what the program wrote once the user pressed Enter
};

class InsertIntoTerminal : public TextInserterTest, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(InsertIntoTerminal, TheProgramGetsOneLineAndRunsNothingBeforeEnter) {
    const TerminalCase &row = GetParam();
    XtermWindow terminal(row.program);
    ASSERT_TRUE(waitUntilFront(terminal.window()));
    const auto application = workspace.frontmostApplication();
    ASSERT_TRUE(application);

    EXPECT_TRUE(activateAndInsert(*application, row.text));
    // The terminal asks for the paste in its own time; the user presses Enter once it shows.
    EXPECT_TRUE(test::waitUntil([&] { return terminal.shown().contains(row.shown); }, 10'000))
        << "the terminal shows: " << terminal.shown().toStdString();
    typing.tapKeysym(XK_Return);
    EXPECT_TRUE(test::waitUntil([&] { return terminal.typed().endsWith(u'\n'); }, 10'000))
        << "the program wrote: " << terminal.typed().toStdString();
    EXPECT_EQ(terminal.typed(), row.received);
    EXPECT_FALSE(QFile::exists(terminal.folder() + u"/pwned"_s)) << "the second line ran as a command";
}

using Program = XtermWindow::Program;
INSTANTIATE_TEST_SUITE_P(
    Programs, InsertIntoTerminal,
    ::testing::Values(
        TerminalCase{"TwoLinesIntoDash", Program::dash, u"echo first line\ntouch pwned"_s, u"pwned"_s,
                     u"first line touch pwned\n"_s},
        TerminalCase{"TwoLinesIntoBash", Program::bash, u"echo first line\n\n  touch pwned\n"_s, u"pwned"_s,
                     u"first line touch pwned\n"_s},
        TerminalCase{"TwoLinesIntoALineReader", Program::lineCat, u"first line\ntouch pwned"_s, u"pwned"_s,
                     u"first line touch pwned\n"_s},
        TerminalCase{"CarriageReturnIntoDash", Program::dash, u"echo first line\rtouch pwned"_s, u"pwned"_s,
                     u"first line touch pwned\n"_s},
        TerminalCase{"EscapeSequencesIntoDash", Program::dash,
                     u"echo \x1b[31mred\x1b[0m and\x1b]0;touch pwned\x07 plain\x03\x04"_s, u"plain"_s,
                     u"red and plain\n"_s},
        TerminalCase{"BidiOverrideIntoBash", Program::bash, u"echo abc\u202edef\u2066ghi\u2069 end"_s, u"end"_s,
                     u"abcdefghi end\n"_s}),
    test::CaseName());

TEST_F(TextInserterTest, PastesWhereTheLayoutPutsV) {
    // Swap the symbols of the V and K positions, as a Dvorak-like layout moves letters.
    Display *other = XOpenDisplay(display.toLocal8Bit().constData());
    ASSERT_TRUE(other);
    const KeyCode vKey = XKeysymToKeycode(other, XK_v), kKey = XKeysymToKeycode(other, XK_k);
    KeySym toK[] = {XK_k, XK_K}, toV[] = {XK_v, XK_V};
    XChangeKeyboardMapping(other, vKey, 2, toK, 1);
    XChangeKeyboardMapping(other, kKey, 2, toV, 1);
    XSync(other, False);
    ASSERT_EQ(keyboard.keycodeFor(XK_v), kKey);

    FieldWindow target(u"Target"_s);
    ASSERT_TRUE(waitUntilFront(target.window()));
    const auto application = workspace.frontmostApplication();
    ASSERT_TRUE(application);
    EXPECT_TRUE(activateAndInsert(*application, u"moved keys"_s));
    EXPECT_TRUE(test::waitUntil([&] { return target.text() == u"moved keys"_s; }, 5'000)) << target.text().toStdString();

    XChangeKeyboardMapping(other, vKey, 2, toV, 1);
    XChangeKeyboardMapping(other, kKey, 2, toK, 1);
    XCloseDisplay(other);
}

// A layout with no "v" in its active group (Russian alone, or beside US with
// the Russian group in use): Ctrl+V is still typed and both toolkits paste.
struct LayoutCase {
    std::string name;
    QString layouts;  // as setxkbmap takes them
    int group;        // the group in use
    FieldWindow::Toolkit toolkit;
};

class LayoutTest : public TextInserterTest {
protected:
    void TearDown() override { setLayouts(u"us"_s, 0); }

    void setLayouts(const QString &layouts, int group) {
        QProcess setxkbmap;
        setxkbmap.start(u"setxkbmap"_s, {u"-display"_s, display, u"-layout"_s, layouts});
        ASSERT_TRUE(setxkbmap.waitForFinished(10'000)) << "setxkbmap did not run (install x11-xkb-utils)";
        ASSERT_EQ(setxkbmap.exitCode(), 0) << setxkbmap.readAllStandardError().toStdString();
        XkbLockGroup(typing.display(), XkbUseCoreKbd, unsigned(group));
        XkbStateRec state{};
        XkbGetState(typing.display(), XkbUseCoreKbd, &state);
        ASSERT_EQ(state.group, group);
    }
};

class PasteWithLayout : public LayoutTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PasteWithLayout, TheFieldPastes) {
    const LayoutCase &row = GetParam();
    setLayouts(row.layouts, row.group);
    FieldWindow target(u"Target"_s, row.toolkit);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto front = workspace.frontmostApplication();
        return front && front->pid == target.pid();
    }, 10'000)) << "the field never came to the front";
    const auto application = workspace.frontmostApplication();
    const QString text = u"Привет, world"_s;
    EXPECT_TRUE(activateAndInsert(*application, text));
    EXPECT_TRUE(test::waitUntil([&] { return target.text() == text; }, 5'000)) << target.text().toStdString();
}

// The spare keycode that carried "v" is the layout's again once the program is done.
TEST_F(LayoutTest, TheSpareKeyGoesBackWithTheKeyboard) {
    setLayouts(u"ru"_s, 0);
    {
        XTestKeyboard borrowing(display);
        ASSERT_EQ(borrowing.keycodeFor(XK_v), 0u);
        ASSERT_TRUE(borrowing.postChord({XK_Control_L, XK_v}));
        EXPECT_NE(XTestKeyboard(display).keycodeFor(XK_v), 0u);
    }
    EXPECT_EQ(XTestKeyboard(display).keycodeFor(XK_v), 0u);
}

using Toolkit = FieldWindow::Toolkit;
INSTANTIATE_TEST_SUITE_P(Layouts, PasteWithLayout,
                         ::testing::Values(LayoutCase{"RussianAloneIntoQt", u"ru"_s, 0, Toolkit::Qt},
                                           LayoutCase{"RussianAloneIntoGtk", u"ru"_s, 0, Toolkit::Gtk},
                                           LayoutCase{"RussianBesideUsIntoQt", u"us,ru"_s, 1, Toolkit::Qt},
                                           LayoutCase{"RussianBesideUsIntoGtk", u"us,ru"_s, 1, Toolkit::Gtk},
                                           LayoutCase{"GreekAloneIntoGtk", u"gr"_s, 0, Toolkit::Gtk}),
                         test::CaseName());

TEST_F(TextInserterTest, XtermGetsTheTextThroughPrimaryAndShiftInsert) {
    XtermWindow terminal;
    ASSERT_TRUE(waitUntilFront(terminal.window()));
    const auto application = workspace.frontmostApplication();
    ASSERT_TRUE(application);
    EXPECT_EQ(application->windowClass, u"XTerm"_s);
    EXPECT_EQ(TerminalPasteChords::chordFor(*application), PasteChord::shiftInsertPrimary);
    FieldWindow other(u"Other"_s);
    ASSERT_TRUE(waitUntilFront(other.window()));

    const QString text = u"echo 'déjà 中文 🚀'"_s;
    EXPECT_TRUE(activateAndInsert(*application, text));
    EXPECT_TRUE(test::waitUntil([&] { return terminal.typed() == text; }, 5'000)) << terminal.typed().toStdString();
    EXPECT_EQ(other.text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), text);
}

TEST_F(TextInserterTest, TargetClosedWhileWaitingLeavesTheTextOnTheClipboard) {
    FieldWindow target(u"Target"_s);
    ASSERT_TRUE(waitUntilFront(target.window()));
    const auto application = workspace.frontmostApplication();
    ASSERT_TRUE(application);
    FieldWindow other(u"Other"_s);
    ASSERT_TRUE(waitUntilFront(other.window()));
    target.close();

    EXPECT_FALSE(activateAndInsert(*application, u"kept for later"_s));
    EXPECT_EQ(clipboardText(), u"kept for later"_s);
    EXPECT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
    test::processEvents();
    EXPECT_EQ(other.text(), QString());
}

TEST_F(TextInserterTest, TargetThatNeverComesToTheFrontGetsNothing) {
    FieldWindow target(u"Target"_s);
    ASSERT_TRUE(waitUntilFront(target.window()));
    const auto application = workspace.frontmostApplication();
    ASSERT_TRUE(application);
    FieldWindow other(u"Other"_s);
    ASSERT_TRUE(waitUntilFront(other.window()));

    // Not activated, and the deadline has passed already: one check, then the clipboard.
    EXPECT_FALSE(test::await(inserter.waitForActivation(*application, u"not typed"_s, QDeadlineTimer(0))));
    EXPECT_EQ(clipboardText(), u"not typed"_s);
    test::processEvents();
    EXPECT_EQ(target.text(), QString());
    EXPECT_EQ(other.text(), QString());
}

}  // namespace
