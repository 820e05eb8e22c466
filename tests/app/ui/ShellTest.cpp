// The root of the window: launch, failure, and the onboarding's four steps.
#include "UiFixture.h"
#include "preferences/PreferencesStore.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "ui/FailureView.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/PermissionCard.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;
using Screen = ui::RootWidget::Screen;

namespace {

class ShellTest : public UiFixture {
protected:
    ui::OnboardingView *onboarding() { return root().findChild<ui::OnboardingView *>(); }
    ui::PermissionCard *card(const QString &type) {
        return root().findChild<ui::PermissionCard *>(u"permission-"_s + type);
    }
};

TEST_F(ShellTest, AHistoryThatCannotBeOpenedShowsTheFailureScreenWithItsText) {
    // A folder where the database file belongs: SQLite cannot open it.
    QDir().mkpath(support() + u"/quillory.sqlite"_s);
    start();
    ASSERT_TRUE(controller().initializationError().has_value());
    EXPECT_EQ(root().screen(), Screen::failure);
    auto *text = root().findChild<QLabel *>(u"failureText"_s);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), *controller().initializationError());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_NE(find<QLabel>(u"Quillory could not start"_s), nullptr);
    EXPECT_EQ(onboarding(), nullptr);
    screenshot(&root(), u"failure"_s);
}

struct PermissionCase {
    const char *name;
    QString type;
    QString status;
    QString button;  // its label
    QString method;  // what clicking it asks the host; empty when it is disabled
};

class PermissionCards : public ShellTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionCards, OfferTheRightActionForEachStatus) {
    const PermissionCase &row = GetParam();
    grant(row.type == u"microphone" ? row.status : u"authorized"_s,
          row.type == u"speech" ? row.status : u"authorized"_s,
          row.type == u"accessibility" ? row.status : u"authorized"_s);
    start();
    ASSERT_EQ(root().screen(), Screen::onboarding);
    click(onboarding()->primaryButton());
    ASSERT_EQ(onboarding()->step(), ui::OnboardingView::checks);
    QPushButton *button = card(row.type)->button();
    EXPECT_EQ(button->text(), row.button);
    if (row.method.isEmpty()) {
        EXPECT_FALSE(button->isEnabled());
        return;
    }
    click(button);
    waitFor([&] { return !host.callsOf(row.method).isEmpty(); });
    EXPECT_EQ(host.callsOf(row.method).first().arguments, Value(ValueMap{{u"type"_s, row.type}}));
    const QString other = row.method == u"requestPermission" ? u"openPermissionSettings"_s : u"requestPermission"_s;
    EXPECT_TRUE(host.callsOf(other).isEmpty());
}

// Nothing on Linux is granted in a dialog: a missing microphone is for the
// sound settings, the recognizer's model and XTest are looked for again.
INSTANTIATE_TEST_SUITE_P(
    Statuses, PermissionCards,
    ::testing::Values(
        PermissionCase{"missingMicrophoneOpensTheSoundSettings", u"microphone"_s, u"denied"_s,
                       u"Open Sound Settings"_s, u"openPermissionSettings"_s},
        PermissionCase{"restrictedMicrophoneOpensTheSoundSettings", u"microphone"_s, u"restricted"_s,
                       u"Open Sound Settings"_s, u"openPermissionSettings"_s},
        PermissionCase{"undecidedSpeechIsCheckedAgain", u"speech"_s, u"notDetermined"_s, u"Check again"_s,
                       u"requestPermission"_s},
        PermissionCase{"missingSpeechModelIsCheckedAgain", u"speech"_s, u"restricted"_s, u"Check again"_s,
                       u"requestPermission"_s},
        PermissionCase{"missingXTestIsCheckedAgain", u"accessibility"_s, u"denied"_s, u"Check again"_s,
                       u"requestPermission"_s},
        PermissionCase{"presentXTestIsReady", u"accessibility"_s, u"authorized"_s, u"Ready"_s, QString()}),
    CaseName());

TEST_F(ShellTest, ContinueWaitsOnlyForAMicrophoneAndFollowsItWithoutAClick) {
    grant(u"denied"_s, u"restricted"_s, u"denied"_s);
    start();
    click(onboarding()->primaryButton());
    EXPECT_FALSE(onboarding()->primaryButton()->isEnabled());
    EXPECT_NE(find<QLabel>(u"Connect a microphone to continue."_s), nullptr);
    // The missing recognizer model says which package holds it.
    EXPECT_TRUE(card(u"speech"_s)->findChild<QLabel *>(u"description"_s)->text().contains(u"pocketsphinx-en-us"_s));
    screenshot(&root(), u"onboarding-permissions"_s);

    // A microphone plugged in; the page looks again every two seconds. The
    // recognizer's model is still missing, and Continue does not wait for it.
    grant(u"authorized"_s, u"restricted"_s, u"denied"_s);
    waitFor([&] { return onboarding()->primaryButton()->isEnabled(); });
    EXPECT_EQ(find<QLabel>(u"Connect a microphone to continue."_s), nullptr);
    EXPECT_EQ(card(u"microphone"_s)->button()->text(), u"Ready"_s);
}

TEST_F(ShellTest, TheOnboardingRunsOnceWithEverythingReadyAndShowsTheRealShortcuts) {
    storeSettings([](AppSettings &settings) { settings.noteShortcut = ShortcutBinding{96, 0, u"F5"_s}; });
    start();  // everything is there, as on most Linux desktops
    ASSERT_EQ(root().screen(), Screen::onboarding);
    EXPECT_FALSE(onboarding()->backButton()->isVisible());
    screenshot(&root(), u"onboarding-welcome"_s);
    click(onboarding()->primaryButton());
    EXPECT_EQ(onboarding()->step(), ui::OnboardingView::checks);
    click(onboarding()->backButton());
    EXPECT_EQ(onboarding()->step(), ui::OnboardingView::welcome);
    click(onboarding()->primaryButton());
    click(onboarding()->primaryButton());
    EXPECT_EQ(onboarding()->step(), ui::OnboardingView::recognizer);
    click(onboarding()->primaryButton());
    EXPECT_EQ(onboarding()->step(), ui::OnboardingView::ready);
    EXPECT_EQ(onboarding()->primaryButton()->text(), u"Enter Quillory"_s);
    // Leaving the recognizer's step saved the flag: a relaunch skips the onboarding.
    PreferencesStore preferences(preferencesPath());
    waitFor([&] { return await(preferences.onboardingComplete()); });
    EXPECT_EQ(root().screen(), Screen::onboarding);

    const auto caps = [&](const QString &holder) {
        QStringList shown;
        for (QLabel *cap : root().findChild<QWidget *>(holder)->findChildren<QLabel *>()) shown << cap->text();
        return shown;
    };
    EXPECT_EQ(caps(u"dictationKeys"_s), QStringList{u"Left Ctrl"_s});
    EXPECT_EQ(caps(u"noteKeys"_s), QStringList{u"F5"_s});
    // Without a cleanup model captures are typed as they were recognized.
    EXPECT_EQ(root().findChild<QLabel *>(u"styleLine"_s)->text(), u"Typed as recognized"_s);
    screenshot(&root(), u"onboarding-ready"_s);

    click(onboarding()->primaryButton());
    waitFor([&] { return root().screen() == Screen::workspace; });
}

// The step bars widen and the steps cross-fade only while the desktop asks for
// interface effects; either way each step ends in the same place.
class StepMotion : public ShellTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override { QApplication::setEffectEnabled(Qt::UI_General, m_effectsBefore); }
    QList<int> barWidths() {
        QList<int> widths;
        for (QFrame *bar : onboarding()->findChildren<QFrame *>()) {
            if (bar->property("role").toString() == u"stepBar"_s) widths << bar->width();
        }
        return widths;
    }
    bool m_effectsBefore = QApplication::isEffectEnabled(Qt::UI_General);
};

TEST_P(StepMotion, EndsWithTheCurrentStepsBarWideAndItsPageAlone) {
    QApplication::setEffectEnabled(Qt::UI_General, GetParam());
    start();
    ASSERT_EQ(root().screen(), Screen::onboarding);
    EXPECT_EQ(barWidths(), QList<int>({28, 8, 8, 8}));
    click(onboarding()->primaryButton());
    EXPECT_EQ(onboarding()->step(), 1);
    if (!GetParam()) {
        EXPECT_EQ(barWidths(), QList<int>({8, 28, 8, 8}));
        EXPECT_EQ(onboarding()->findChild<QLabel *>(u"crossFadeCover"_s), nullptr);
    }
    waitFor([&] {
        return barWidths() == QList<int>({8, 28, 8, 8}) && !onboarding()->findChild<QLabel *>(u"crossFadeCover"_s);
    });
    EXPECT_TRUE(card(u"microphone"_s)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Effects, StepMotion, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &row) { return row.param ? "On" : "Off"; });

}  // namespace
