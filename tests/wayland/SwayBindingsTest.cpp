// On sway the compositor's own bindings stand in for a shortcuts portal:
// keys typed through the virtual keyboard run a binding's command on the
// press, and its --release twin on the release.
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/wayland/SwayDesktop.h"

#include <QFile>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <vector>

namespace quillory::test {
namespace {

using namespace Qt::StringLiterals;

struct BindingCase {
    std::string name;
    QString keys;  // in sway's notation
    std::vector<quint32> codes;
};

class SwayBindingsTest : public ::testing::TestWithParam<BindingCase> {};

TEST_P(SwayBindingsTest, RunTheirCommandsOnPressAndOnRelease) {
    SwayDesktop sway{WaylandDesktop::Options{}};
    ASSERT_TRUE(sway.isReady());
    const QString log = sway.homeFolder() + u"/bindings.log"_s;
    const auto logged = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    sway.swaymsg({u"bindsym"_s, GetParam().keys, u"exec"_s, u"echo press >> "_s + log});
    sway.swaymsg({u"bindsym"_s, u"--release"_s, GetParam().keys, u"exec"_s, u"echo release >> "_s + log});

    const std::vector<quint32> &codes = GetParam().codes;
    for (const quint32 code : codes) sway.pressKey(code);
    EXPECT_TRUE(waitUntil([&] { return logged() == u"press\n"_s; })) << logged().toStdString();
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) sway.releaseKey(*code);
    EXPECT_TRUE(waitUntil([&] { return logged() == u"press\nrelease\n"_s; })) << logged().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Bindings, SwayBindingsTest,
                         ::testing::Values(BindingCase{"CtrlAltD", u"Ctrl+Alt+d"_s, {KEY_LEFTCTRL, KEY_LEFTALT, KEY_D}},
                                           BindingCase{"LeftCtrlAlone", u"Control_L"_s, {KEY_LEFTCTRL}}),
                         CaseName{});

}  // namespace
}  // namespace quillory::test
