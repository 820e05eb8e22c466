// The onboarding's choice of recognizer: Parakeet downloaded inside the
// onboarding through the host, with its progress, stopped and resumed, then
// used; PocketSphinx at once, or the package its model needs.
#include "UiFixture.h"
#include "models/LocalModelCatalog.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/RecognizerStep.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

// Walks to the onboarding's recognizer step and plays the host's side of a Parakeet download. A
// test holds the download call before clicking, reports progress while the call is pending, and
// releases it to let the download end. What follows is checked in three places: the step's
// widgets, the controller's settings and the calls the host received. Answers and stored settings
// have to be in place before openRecognizerStep, because it also starts the app.
class OnboardingRecognizerTest : public UiFixture {
protected:
    // The host's download puts the model's directory in place, as whisper.cpp's kit does.
    OnboardingRecognizerTest() {
        // The folder comes from the call's own "path" argument, so the test follows whatever place
        // the app chose. The call must carry a map with a text under that key, as both lookups are
        // dereferenced.
        host.answer(u"downloadParakeetModel"_s, [](const MethodCall &call) {
            QDir().mkpath(*valueAt(*call.argumentMap(), u"path"_s).toText());
            return Value();
        });
    }

    ui::OnboardingView *onboarding() { return root().findChild<ui::OnboardingView *>(); }
    ui::RecognizerStep *step() { return onboarding()->recognizerStep(); }
    void openRecognizerStep() {
        start();
        ASSERT_EQ(root().screen(), ui::RootWidget::Screen::onboarding);
        // The two clicks lead from the welcome through the checks to the recognizer. The second
        // one works only with an authorized microphone, because the checks disable the button
        // without one.
        click(onboarding()->primaryButton());
        click(onboarding()->primaryButton());
        ASSERT_EQ(onboarding()->step(), ui::OnboardingView::recognizer);
    }
    // The label must exist, since the result of the lookup is used directly; a hidden label still
    // gives its text.
    QString labelText(const QString &name) { return root().findChild<QLabel *>(name)->text(); }
    bool shown(QWidget *widget) { return widget->isVisible(); }
    void reportProgress(double fraction) {
        // Progress travels from the host to the app, as a fraction from 0 to 1. The events are
        // processed afterwards so that the bar and caption can be read at once.
        await(host.invokeLibrary(u"parakeetDownloadProgress"_s, ValueMap{{u"fraction"_s, fraction}}));
        processEvents();
    }
};

TEST_F(OnboardingRecognizerTest, ParakeetIsDownloadedHereWithItsProgressAndThenUsed) {
    // Held before the click, or the download would be over before any progress could be reported.
    host.hold(u"downloadParakeetModel"_s);
    ASSERT_NO_FATAL_FAILURE(openRecognizerStep());
    QPushButton *download = step()->parakeetButton();
    EXPECT_EQ(download->text(), u"Download Parakeet"_s);
    EXPECT_EQ(QApplication::focusWidget(), download) << "the recommended choice comes first";
    screenshot(&root(), u"onboarding-recognizer"_s);

    click(download);
    waitFor([&] { return !host.callsOf(u"downloadParakeetModel"_s).isEmpty(); });
    reportProgress(0.25);
    EXPECT_FALSE(shown(download));
    EXPECT_TRUE(shown(step()->cancelButton()));
    // The bar counts in thousandths, so 0.25 becomes 250. The caption is worked out from the exact
    // size: a quarter of the rounded 1.26 GB would be 315 MB, not 314.
    EXPECT_EQ(step()->progressBar()->value(), 250);
    EXPECT_EQ(labelText(u"parakeetProgressCaption"_s), u"314 MB of 1.26 GB"_s);
    screenshot(&root(), u"onboarding-recognizer-downloading"_s);

    host.answer(u"isParakeetModelInstalled"_s, Value(true));  // what the host finds once the file is in place
    // The new answer is set before this release, so that a check made right after the download
    // already finds the model installed.
    host.release(u"downloadParakeetModel"_s);
    // No further click is made: a finished download selects Parakeet by itself and loads it once.
    waitFor([&] { return controller().settings().transcriptionModelId == kParakeetModelId; });
    EXPECT_EQ(host.callsOf(u"preloadParakeetModel"_s).size(), 1);
    waitFor([&] { return root().findChild<QLabel *>(u"parakeetSelected"_s)->isVisible(); });
    EXPECT_FALSE(shown(step()->cancelButton()));
    EXPECT_EQ(QApplication::focusWidget(), onboarding()->primaryButton()) << "Continue comes next";
}

TEST_F(OnboardingRecognizerTest, AStoppedParakeetDownloadKeepsItsPartAndResumes) {
    host.hold(u"downloadParakeetModel"_s);
    ASSERT_NO_FATAL_FAILURE(openRecognizerStep());
    click(step()->parakeetButton());
    waitFor([&] { return !host.callsOf(u"downloadParakeetModel"_s).isEmpty(); });
    reportProgress(0.5);
    click(step()->cancelButton());
    waitFor([&] { return !host.callsOf(u"cancelParakeetModelDownload"_s).isEmpty(); });
    // Released only after the cancel has reached the host, so that the app sees the end of a
    // download it has asked to stop.
    host.release(u"downloadParakeetModel"_s);  // the host's download ends, stopped
    waitFor([&] { return shown(step()->parakeetButton()); });
    EXPECT_EQ(step()->parakeetButton()->text(), u"Resume download"_s);
    // The test writes no partial file, so the 628 MB follow from the last reported fraction, 0.5.
    EXPECT_EQ(labelText(u"parakeetState"_s), u"Partial download saved · 628 MB of 1.26 GB"_s);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a stop is no failure";
    // "apple-speech" is the id under which the default recognizer is stored, PocketSphinx here; a
    // stopped download must not replace it.
    EXPECT_EQ(controller().settings().transcriptionModelId, u"apple-speech"_s);

    // The host's downloader resumes from its partial file.
    click(step()->parakeetButton());
    // The count includes the stopped download, so two calls mean one new request.
    waitFor([&] { return host.callsOf(u"downloadParakeetModel"_s).size() == 2; });
}

struct FallbackCase {
    const char *name;
    QString speech;  // the recognizer model's status
    bool offered;    // PocketSphinx can be used
};

// Inherits the host's download answer and the walk to the step, and adds one FallbackCase per run.
class PocketSphinxFallback : public OnboardingRecognizerTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(PocketSphinxFallback, IsThereAtOnceOrNamesItsPackageAndNeverBlocksTheWay) {
    const FallbackCase &row = GetParam();
    // The microphone is authorized in both rows, as the walk could not pass the checks otherwise;
    // only the recognizer model's status varies.
    grant(u"authorized"_s, row.speech, u"authorized"_s);
    ASSERT_NO_FATAL_FAILURE(openRecognizerStep());
    const QString state = labelText(u"pocketSphinxState"_s);
    // Comparing with !row.offered checks both directions: the package must be named when the model
    // is missing and must not be named when it is there.
    EXPECT_EQ(state.contains(u"sudo apt install pocketsphinx-en-us"_s), !row.offered) << state.toStdString();
    QLabel *hint = root().findChild<QLabel *>(u"recognizerHint"_s);
    EXPECT_EQ(hint->isVisible(), !row.offered) << "nothing to transcribe with yet";
    EXPECT_TRUE(onboarding()->primaryButton()->isEnabled()) << "no dead end";
    // Without the model there is no button to choose PocketSphinx, and the case ends here.
    if (!row.offered) {
        EXPECT_FALSE(shown(step()->pocketSphinxButton()));
        screenshot(&root(), u"onboarding-recognizer-without-pocketsphinx"_s);
        return;
    }
    // Selected already (the default); choosing Parakeet later is one click in Settings.
    EXPECT_FALSE(shown(step()->pocketSphinxButton()));
    click(onboarding()->primaryButton());
    EXPECT_EQ(onboarding()->step(), ui::OnboardingView::ready);
}

INSTANTIATE_TEST_SUITE_P(Models, PocketSphinxFallback,
                         ::testing::Values(FallbackCase{"Installed", u"authorized"_s, true},
                                           FallbackCase{"PackageMissing", u"restricted"_s, false}),
                         CaseName());

TEST_F(OnboardingRecognizerTest, PocketSphinxCanBeChosenBackAfterParakeet) {
    // Parakeet has to be both installed and stored as the selection before the start, so that
    // PocketSphinx is the one left to choose.
    host.answer(u"isParakeetModelInstalled"_s, Value(true));
    storeSettings([](AppSettings &settings) { settings.transcriptionModelId = kParakeetModelId; });
    ASSERT_NO_FATAL_FAILURE(openRecognizerStep());
    EXPECT_FALSE(shown(step()->parakeetButton()));
    ASSERT_TRUE(shown(step()->pocketSphinxButton()));
    click(step()->pocketSphinxButton());
    waitFor([&] { return controller().settings().transcriptionModelId == u"apple-speech"_s; });
    // Switching away from Parakeet unloads it, once.
    EXPECT_EQ(host.callsOf(u"unloadParakeetModel"_s).size(), 1);
    waitFor([&] { return shown(step()->parakeetButton()); });
    // The host still reports the model as installed, so the button offers its use and not another
    // download.
    EXPECT_EQ(step()->parakeetButton()->text(), u"Use Parakeet"_s);
}

}  // namespace
