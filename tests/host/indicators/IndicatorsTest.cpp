#include "indicators/DictationIndicator.h"
#include "indicators/PanelCaptureIndicators.h"
#include "indicators/TranscriptVersionOverlay.h"

#include "support/Await.h"
#include "support/LinuxWording.h"
#include "support/VisibleTexts.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>

namespace quillory::host {
namespace {

using namespace Qt::StringLiterals;

// Both panels are windows that can never take the focus and that clicks pass through.
TEST(IndicatorsTest, BothPanelsAreFramelessOnTopToolWindowsThatNeverTakeFocusOrClicks) {
    DictationIndicator indicator;
    TranscriptVersionOverlay overlay;
    for (QWidget *panel : {static_cast<QWidget *>(&indicator), static_cast<QWidget *>(&overlay)}) {
        const Qt::WindowFlags flags = panel->windowFlags();
        for (const Qt::WindowType flag : {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                          Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput,
                                          Qt::X11BypassWindowManagerHint}) {
            EXPECT_TRUE(flags.testFlag(flag)) << flag;
        }
        EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    EXPECT_EQ(indicator.size(), QSize(190, 58));
    EXPECT_EQ(overlay.size(), QSize(760, 270));
}

TEST(IndicatorsTest, BarsMoveBetweenFiveAndTwentyPointsOnTwoWaves) {
    EXPECT_DOUBLE_EQ(DictationIndicator::barHeight(0, 0), 5 + 11 * 0.5 + 4 * 0.5);
    const double quarter = M_PI / 2;  // both sines at their top for bar 0
    EXPECT_NEAR(DictationIndicator::barHeight(0, quarter), 5 + 11 * (std::sin(quarter) + 1) / 2 +
                                                               4 * (std::sin(0.67 * quarter) + 1) / 2,
                1e-12);
    for (int bar = 0; bar < DictationIndicator::barCount; ++bar) {
        for (double step = 0; step < 100; step += 0.62) {
            const double height = DictationIndicator::barHeight(bar, step);
            EXPECT_GE(height, 5.0);
            EXPECT_LE(height, 20.0);
        }
    }
}

TEST(IndicatorsTest, ShowingTwiceKeepsOneAnimationThatRestartsAndHidingStopsIt) {
    DictationIndicator indicator;
    indicator.hide();  // hiding while hidden is harmless
    indicator.show(nullptr, u"Listening"_s, u"Esc to cancel"_s);
    ASSERT_TRUE(test::waitUntil([&] { return indicator.animationStep() > 1.0; }));
    indicator.show(nullptr, u"Recording note"_s, u"Use Stop to finish"_s);
    EXPECT_EQ(indicator.animationStep(), 0.0);
    EXPECT_TRUE(indicator.isAnimating());
    EXPECT_EQ(indicator.title(), u"Recording note"_s);

    // Centred on the primary screen's available area, 42 points above its bottom.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(indicator.geometry().center().x(), area.center().x());
    EXPECT_EQ(area.bottom() - indicator.geometry().bottom(), 42);

    indicator.hide();
    EXPECT_FALSE(indicator.isAnimating());
    EXPECT_FALSE(indicator.isVisible());
}

TEST(IndicatorsTest, TheOverlaySitsFourteenPointsHigherAndCutsLongTextsAtSixLines) {
    TranscriptVersionOverlay overlay;
    QStringList sentences;
    for (int i = 0; i < 40; ++i) sentences << u"This is sentence number %1 of a long dictation."_s.arg(i);
    const QString longText = sentences.join(u' ');
    overlay.show(u"short original"_s, longText, nullptr);
    EXPECT_EQ(overlay.originalDisplayText(), u"short original"_s);
    const QString shown = overlay.cleanedDisplayText();
    EXPECT_TRUE(shown.endsWith(u"…"_s));
    EXPECT_LT(shown.size(), longText.size());
    EXPECT_TRUE(longText.startsWith(shown.left(shown.indexOf(u"sentence number 3"_s))));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(area.bottom() - overlay.geometry().bottom(), 56);

    // Six lines at most: the elided text laid out again takes no seventh line.
    const QString again = TranscriptVersionOverlay::elidedToLines(shown, overlay.font(), 320, 6);
    EXPECT_EQ(again, shown);

    overlay.show(u"second"_s, u"replaced"_s, nullptr);  // again while visible: both texts replaced
    EXPECT_EQ(overlay.cleanedDisplayText(), u"replaced"_s);
    EXPECT_TRUE(overlay.isVisible());
}

// What the coordinator asks of its indicators reaches the two panels.
TEST(IndicatorsTest, ThePanelIndicatorsShowRetitleAndHideTheBadgeAndTheChooser) {
    PanelCaptureIndicators indicators;
    const QPoint offEveryScreen(-100'000, -100'000);  // the primary screen then
    indicators.showRecording(offEveryScreen, u"Listening"_s, u"Esc to cancel"_s);
    EXPECT_TRUE(indicators.badge().isVisible());
    EXPECT_TRUE(indicators.badge().isAnimating());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(indicators.badge().geometry().center().x(), area.center().x());

    indicators.setRecordingTexts(u"Polishing"_s, u"Please wait"_s);
    EXPECT_TRUE(indicators.badge().isVisible());
    EXPECT_EQ(indicators.badge().title(), u"Polishing"_s);
    EXPECT_EQ(indicators.badge().detail(), u"Please wait"_s);
    indicators.hideRecording();
    EXPECT_FALSE(indicators.badge().isVisible());
    indicators.setRecordingTexts(u"Listening"_s, u"Esc to cancel"_s);  // while hidden: stays hidden
    EXPECT_FALSE(indicators.badge().isVisible());

    indicators.showVersionChooser(u"um send it"_s, u"Send it."_s, std::nullopt);
    EXPECT_TRUE(indicators.chooser().isVisible());
    EXPECT_EQ(indicators.chooser().originalDisplayText(), u"um send it"_s);
    EXPECT_EQ(indicators.chooser().cleanedDisplayText(), u"Send it."_s);
    quillory::test::expectLinuxWording(quillory::test::visibleTexts(&indicators.chooser()), "the version chooser");
    indicators.hideVersionChooser();
    EXPECT_FALSE(indicators.chooser().isVisible());
}

}  // namespace
}  // namespace quillory::host
