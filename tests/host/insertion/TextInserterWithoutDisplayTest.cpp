#include "insertion/TextInserter.h"
#include "platform/linux/QtClipboard.h"
#include "platform/x11/EwmhWorkspace.h"
#include "platform/x11/XTestKeyboard.h"
#include "support/Await.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::host;
using namespace Qt::StringLiterals;

namespace {

// No X server behind the name: nothing can be inserted, and nothing fails.
TEST(TextInserterWithoutDisplay, ReportsUnavailableAndInsertsNothing) {
    EwmhWorkspace workspace(u":4711"_s);
    XTestKeyboard keyboard(u":4711"_s);
    QtClipboard clipboard;
    TextInserter inserter(workspace, keyboard, clipboard);
    EXPECT_FALSE(inserter.isAvailable());
    EXPECT_FALSE(workspace.frontmostApplication());
    EXPECT_FALSE(inserter.pasteWithKeyboard(u"text"_s));
    EXPECT_FALSE(test::await(inserter.waitForActivation(RunningApplication{42}, u"text"_s, QDeadlineTimer(0))));
}

}  // namespace
