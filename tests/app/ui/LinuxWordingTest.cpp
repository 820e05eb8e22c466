// Every screen and dialog of the window, walked as a Linux user meets them,
// with what is missing and with everything there: none of their texts names a
// Mac, macOS, Apple, Finder or the menu bar, or shows the Mac's key symbols.
#include "UiFixture.h"
#include "channel/CaptureKind.h"
#include "controller/AppController.h"
#include "styles/CleanupPrompts.h"
#include "support/Await.h"
#include "support/LinuxWording.h"
#include "support/ModelFixtures.h"
#include "support/VisibleTexts.h"
#include "ui/history/EntryActions.h"
#include "ui/history/EntryDetailsDialog.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/ShortcutEditorDialog.h"
#include "ui/styles/StyleEditorDialog.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

// Reads the texts that widgets show and passes them to one wording check, under a label that tells
// which screen failed. Each test first sets the host's answers and the stored data and then calls
// start(), since the first screen depends on both. Windows on screen are read together by
// expectLinuxScreens, while the details and editor dialogs are built by the test and read
// directly. walkTheOnboarding expects the first step to be open and leaves the last one open.
class LinuxWordingTest : public UiFixture {
protected:
    // What every window on screen shows now.
    void expectLinuxScreens(const std::string &where) {
        // Pending events go first, so that a page just switched or a dialog just opened is up to
        // date when it is read.
        processEvents();
        // An open confirmation is a top-level widget of its own, so it is read along with the main
        // window.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible()) expectLinuxWording(visibleTexts(top), where);
        }
    }
    ui::OnboardingView *onboarding() { return root().findChild<ui::OnboardingView *>(); }
    void walkTheOnboarding(const std::string &how) {
        ASSERT_EQ(root().screen(), ui::RootWidget::Screen::onboarding);
        for (int step = 0; step < ui::OnboardingView::stepCount; ++step) {
            expectLinuxScreens(how + ", onboarding step " + std::to_string(step));
            // The last step's button would enter the workspace, so the walk stops before it: four
            // steps give four readings and three clicks.
            if (step + 1 == ui::OnboardingView::stepCount) break;
            // The checks step keeps this button disabled until a microphone is seen, and a click
            // on a disabled button would leave the walk on the same step.
            waitFor([&] { return onboarding()->primaryButton()->isEnabled(); });
            click(onboarding()->primaryButton());
        }
    }
};

TEST_F(LinuxWordingTest, TheOnboardingWithEverythingMissing) {
    grant(u"denied"_s, u"restricted"_s, u"denied"_s);
    host.answer(u"isParakeetModelInstalled"_s, Value(false));
    ASSERT_NO_FATAL_FAILURE(start());
    expectLinuxScreens("onboarding without a microphone");
    click(onboarding()->primaryButton());
    expectLinuxScreens("the checks without a microphone");
    // The walk needs a microphone to get past the checks. Going back to the first step makes its
    // step numbers match the screens.
    grant(u"authorized"_s, u"restricted"_s, u"denied"_s);
    click(onboarding()->backButton());
    ASSERT_NO_FATAL_FAILURE(walkTheOnboarding("without the recognizer's model or XTest"));
}

TEST_F(LinuxWordingTest, TheOnboardingWithEverythingThere) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(walkTheOnboarding("with everything there"));
}

TEST_F(LinuxWordingTest, TheStartUpFailure) {
    // The folder has to be there before start(), which opens the history.
    QDir().mkpath(support() + u"/quillory.sqlite"_s);
    ASSERT_NO_FATAL_FAILURE(start());
    expectLinuxScreens("the failure screen");
}

TEST_F(LinuxWordingTest, EveryPageAndDialogOfTheWorkspace) {
    storeOnboardingComplete();
    grant(u"denied"_s, u"restricted"_s, u"denied"_s);  // the settings' rows that need attention
    const QString audio = recording(u"voice-1.wav"_s);
    HistoryEntry dictation = historyEntry(u"1"_s, u"Send the report on Friday."_s, 0, QTime(9, 5));
    HistoryEntry note = historyEntry(u"2"_s, u"Buy oat milk"_s, 1, QTime(18, 30), CaptureKind::note, audio);
    // The note gets a recording, no model use and the style "none", so that the details dialog is
    // read for two different entries.
    note.modelUsed = false;
    note.styleId = u"none"_s;
    storeEntries({dictation, note});
    // A partial download gives a model row its Resume and delete buttons.
    writeBytes(support() + u"/Models/.downloads/whisper-large-v3-turbo-q5.gguf.part"_s, QByteArray(100, 'x'));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(root().screen(), ui::RootWidget::Screen::workspace);

    for (const AppSection section : {AppSection::library, AppSection::notes, AppSection::styles, AppSection::settings}) {
        controller().setSection(section);
        expectLinuxScreens("the page " + appSectionLabel(section).toStdString());
    }
    // Neither stored text contains this query, which leaves the notes page with nothing to list.
    controller().setSearchQuery(u"nothing matches this"_s);
    controller().setSection(AppSection::notes);
    expectLinuxScreens("an empty notes page");
    // Cleared so that no filter is left over for the steps below, which take their entries from
    // the controller.
    controller().setSearchQuery(QString());

    for (const HistoryEntry &entry : controller().entries()) {
        // This dialog is not shown, so expectLinuxScreens would pass over it; its texts are read
        // from the object itself.
        ui::EntryDetailsDialog details(controller(), entry, &root());
        expectLinuxWording(visibleTexts(&details), "the details of " + entry.finalText.toStdString());
    }
    ui::confirmDeleteEntry(controller(), controller().entries().first(), &root());
    expectLinuxScreens("the delete confirmation");
    // Closed without an answer, so the entry stays and the next confirmation is read alone.
    QApplication::activeModalWidget()->close();
    ui::confirmClearHistory(controller(), &root());
    expectLinuxScreens("the clear-history confirmation");
    QApplication::activeModalWidget()->close();

    // An empty optional opens the editor for a new style; the other two open it for built-in
    // styles.
    for (const std::optional<CleanupStyle> &style :
         {std::optional<CleanupStyle>(), std::optional(*findBuiltInCleanupStyle(u"clear"_s)),
          std::optional(*findBuiltInCleanupStyle(u"none"_s))}) {
        ui::StyleEditorDialog editor(style, controller().styles(), &root());
        const QString which = style ? style->id : u"a new style"_s;
        expectLinuxWording(visibleTexts(&editor), "the style editor of " + which.toStdString());
    }
    for (const CaptureKind kind : {CaptureKind::dictation, CaptureKind::note}) {
        const ShortcutBinding current =
            kind == CaptureKind::note ? controller().settings().noteShortcut : controller().settings().dictationShortcut;
        // Nothing is recorded or saved here, so the save callback only has to exist.
        ui::ShortcutEditorDialog editor(controller(), u"Dictation shortcut"_s, kind, current,
                                        [](ShortcutBinding) -> QCoro::Task<> { co_return; }, &root());
        expectLinuxWording(visibleTexts(&editor), "the shortcut editor");
    }

    controller().setSection(AppSection::settings);
    processEvents();
    // The partial file written before the start is what gives this row its remove button.
    click(root().findChild<QPushButton *>(u"remove-whisper-large-v3-turbo-q5"_s));
    dialog<QWidget>();
    expectLinuxScreens("the confirmation to remove a model");
}

}  // namespace
