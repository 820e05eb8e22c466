// The main of test programs that start Wayland desktops (support/wayland).
// Under root (as in CI) the program first becomes the unprivileged test user,
// so that it is one user with the desktops it starts; listing the tests needs
// nothing.
#include "support/wayland/KeyboardClient.h"
#include "support/wayland/TestUser.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        try {
            quillory::test::becomeTestUser(
                {QStringLiteral(SCREENSHOT_DIR)},
                {QStringLiteral(TEXT_FIELD_WINDOW_PATH), QStringLiteral(GTK_FIELD_WINDOW_PATH),
                 quillory::test::KeyboardClient::programPath(), QStringLiteral(WAYLAND_SESSION_PATH)});
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
