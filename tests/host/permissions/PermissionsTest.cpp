#include "permissions/Permissions.h"

#include "platform/pocketsphinx/PocketSphinxRecognition.h"
#include "platform/x11/XTestAccessibilityTrust.h"
#include "support/CaseName.h"
#include "support/XvfbServer.h"
#include "support/fakes/FakeAccessibilityTrust.h"
#include "support/fakes/FakeAudioInput.h"
#include "support/fakes/FakeSettingsPages.h"
#include "support/fakes/FakeSpeechRecognition.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory::host {
namespace {

using namespace Qt::StringLiterals;
using Page = SettingsPages::Page;

class PermissionsTest : public ::testing::Test {
protected:
    FakeAudioInput input;
    FakeSpeechRecognition recognition;
    FakeAccessibilityTrust accessibility;
    FakeSettingsPages settings;
    Permissions permissions{input, recognition, accessibility, settings};
};

TEST_F(PermissionsTest, EachStatusFollowsTheSystemAnewOnEveryQuestion) {
    EXPECT_EQ(permissions.microphoneStatus(), protocol::PermissionStatus::authorized);
    EXPECT_EQ(permissions.speechStatus(), protocol::PermissionStatus::authorized);
    EXPECT_EQ(permissions.accessibilityStatus(), protocol::PermissionStatus::authorized);
    input.deviceExists = false;
    recognition.installed = false;
    accessibility.trusted = false;
    EXPECT_EQ(permissions.microphoneStatus(), protocol::PermissionStatus::denied);
    EXPECT_EQ(permissions.speechStatus(), protocol::PermissionStatus::restricted);
    EXPECT_EQ(permissions.accessibilityStatus(), protocol::PermissionStatus::denied);
}

struct Request {
    std::string name;
    std::optional<QString> kind;
    bool granted;  // with every permission in place; nothing is granted without them
};

class PermissionsRequestTest : public PermissionsTest, public ::testing::WithParamInterface<Request> {};

TEST_P(PermissionsRequestTest, AnswersWhetherTheKindIsGrantedNow) {
    EXPECT_EQ(permissions.requestPermission(GetParam().kind), GetParam().granted);
    input.deviceExists = false;
    recognition.installed = false;
    accessibility.trusted = false;
    EXPECT_FALSE(permissions.requestPermission(GetParam().kind));
    EXPECT_TRUE(settings.opened.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, PermissionsRequestTest,
                         ::testing::Values(Request{"Microphone", u"microphone"_s, true},
                                           Request{"Speech", u"speech"_s, true},
                                           Request{"Accessibility", u"accessibility"_s, true},
                                           Request{"UnknownKind", u"camera"_s, false},
                                           Request{"NoKind", std::nullopt, false}),
                         test::CaseName());

struct SettingsCase {
    std::string name;
    std::optional<QString> kind;
    std::vector<Page> opened;
};

class PermissionsSettingsTest : public PermissionsTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(PermissionsSettingsTest, OpensTheMatchingDesktopPage) {
    permissions.openPermissionSettings(GetParam().kind);
    EXPECT_EQ(settings.opened, GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(Rows, PermissionsSettingsTest,
                         ::testing::Values(SettingsCase{"Microphone", u"microphone"_s, {Page::Sound}},
                                           SettingsCase{"Speech", u"speech"_s, {Page::Sound}},
                                           SettingsCase{"Accessibility", u"accessibility"_s, {Page::Keyboard}},
                                           SettingsCase{"UnknownKind", u"camera"_s, {Page::Keyboard}},
                                           SettingsCase{"NoKind", std::nullopt, {Page::Keyboard}},
                                           SettingsCase{"AppleIntelligence", u"appleIntelligence"_s, {}}),
                         test::CaseName());

TEST(PermissionsOnLinuxTest, SpeechIsAuthorizedExactlyWhenTheEnglishModelIsInstalled) {
    EXPECT_TRUE(PocketSphinxRecognition().isInstalled());
    QTemporaryDir empty;
    EXPECT_FALSE(PocketSphinxRecognition(empty.path()).isInstalled());
}

TEST(PermissionsOnLinuxTest, AccessibilityIsTrustedWhereTheDisplayOffersXTest) {
    test::XvfbServer withXTest;  // Xvfb has the extension built in
    ASSERT_FALSE(withXTest.displayName().isEmpty());
    EXPECT_TRUE(XTestAccessibilityTrust(withXTest.displayName()).isTrusted());
    EXPECT_FALSE(XTestAccessibilityTrust(u":987"_s).isTrusted());  // no display there
}

}  // namespace
}  // namespace quillory::host
