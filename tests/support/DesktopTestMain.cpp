// The main of test programs that need a desktop: a private Xvfb with openbox,
// started before the application object so that Qt's clipboard and windows
// live on it. Listing the tests needs no desktop. Programs that test widgets
// define QUILLORY_TEST_WIDGETS: they get a QApplication and a screen larger than
// the window's minimum size.
#include "support/TestDesktop.h"

#include <QCoreApplication>
#include <QApplication>
#if QUILLORY_TEST_WIDGETS
constexpr const char *kScreen = "1440x900";  // room for the window at its usual size
#else
constexpr const char *kScreen = "800x600";
#endif

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        QCoreApplication application(argc, argv);
        return RUN_ALL_TESTS();
    }
    quillory::test::TestDesktop desktop{QString::fromLatin1(kScreen)};
    if (!desktop.isReady()) {
        std::fprintf(stderr, "The test desktop (Xvfb with openbox) could not be started.\n");
        return 1;
    }
    qputenv("DISPLAY", desktop.displayName().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);  // widgets too: the indicators and the window
    return RUN_ALL_TESTS();
}
