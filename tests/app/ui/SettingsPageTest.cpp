// The settings page: permissions, models (against a local nginx), shortcuts
// through the host's capture, and the switches.
#include "UiFixture.h"
#include "models/LocalModelCatalog.h"
#include "preferences/PreferencesStore.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/InferenceFixtures.h"
#include "support/ModelFixtures.h"
#include "support/NginxServer.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/ShortcutEditorDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

const QString kCleanup = u"qwen35-2b-general"_s;

class SettingsPageTest : public UiFixture {
protected:
    void SetUp() override { storeOnboardingComplete(); }

    // The real catalog, with the cleanup model served by the local nginx, slowly
    // enough to watch it progress.
    void startWithServedModel(bool published = true) {
        QList<LocalModelDescriptor> catalog = localModelCatalog();
        for (LocalModelDescriptor &descriptor : catalog) {
            if (descriptor.modelId != kCleanup) continue;
            const QByteArray bytes = modelBytes(6'000'000);
            const LocalModelDescriptor served = fileDescriptor(kCleanup, nginx.endpoint() + u"/slow"_s, bytes);
            descriptor.url = served.url;
            descriptor.sizeBytes = served.sizeBytes;
            descriptor.sha256 = served.sha256;
            descriptor.headroomBytes = 0;
            if (published) publish(nginx.root(), descriptor, bytes);
        }
        start({.catalog = catalog});
        openSettings();
    }
    void openSettings() {
        controller().setSection(AppSection::settings);
        processEvents();
    }
    QWidget *row(const QString &name) { return root().findChild<QWidget *>(name); }
    QString detailOf(const QString &rowName) {
        QWidget *found = row(rowName);
        return found ? found->findChild<QLabel *>(u"detail"_s)->text() : QString();
    }
    template <typename T = QPushButton>
    T *button(const QString &name) {
        return root().findChild<T *>(name);
    }

    NginxServer nginx;
};

TEST_F(SettingsPageTest, OffersWhisperAndParakeetButNoCoreMlEncoderOnLinux) {
    start();
    openSettings();
    EXPECT_NE(row(u"model-"_s + kWhisperModelId), nullptr);
    EXPECT_NE(row(u"model-parakeet-tdt-0.6b-v3-coreml"_s), nullptr);
    EXPECT_EQ(detailOf(u"model-parakeet-tdt-0.6b-v3-coreml"_s).section(u'\n', 1, 1), u"ggml-org/parakeet-GGUF · 1.26 GB"_s);
    EXPECT_NE(row(u"model-"_s + kCleanup), nullptr);
    EXPECT_EQ(row(u"model-"_s + kWhisperEncoderModelId), nullptr);
    EXPECT_EQ(button<QLabel>(u"use-apple-speech"_s)->text(), u"ACTIVE"_s);
    EXPECT_EQ(button(u"download-"_s + kWhisperModelId)->text(), u"Download"_s);
    EXPECT_NE(find(u"Show in Files"_s), nullptr);
    screenshot(&root(), u"settings"_s);
}

// Linux has no system language model: until a cleanup model is downloaded the
// captures are not cleaned, the page says so, and offers the download.
TEST_F(SettingsPageTest, WithoutACleanupModelCleanupIsOffAndTheModelIsOffered) {
    start();
    openSettings();
    EXPECT_EQ(controller().selectedStyle().id, u"clear"_s);
    EXPECT_EQ(button<QLabel>(u"use-no-cleanup"_s)->text(), u"ACTIVE"_s);
    EXPECT_EQ(button(u"download-"_s + kCleanup)->text(), u"Download"_s);
    EXPECT_NE(find<QLabel>(u"No cleanup model is installed, so completed captures keep the transcript as recognized. "
                           u"Download one under Cleanup models to polish them with this style."_s),
              nullptr);
    QScrollBar *scroll = root().findChild<QScrollArea *>()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    screenshot(&root(), u"settings-cleanup"_s);
}

TEST_F(SettingsPageTest, ACleanupModelCanBeUsedAndSetAsideForNoCleanup) {
    const QList<LocalModelDescriptor> catalog = catalogWithFiles({{kCleanup, tinyLlamaModel()}});
    {
        ModelManager models(support(), catalog);
        await(models.initialize());
        const QString file = models.layout().modelFile(*models.descriptor(kCleanup));
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_TRUE(QFile::copy(tinyLlamaModel(), file));
    }
    start({.catalog = catalog});
    openSettings();
    click(button(u"use-"_s + kCleanup));
    waitFor([&] { return button<QLabel>(u"use-no-cleanup"_s) == nullptr; });
    EXPECT_TRUE(controller().cleansCaptures());
    EXPECT_NE(find<QLabel>(u"The active prompt is sent to Qwen3.5 2B for every completed capture."_s), nullptr);

    click(button(u"use-no-cleanup"_s));
    waitFor([&] { return button<QLabel>(u"use-no-cleanup"_s) != nullptr; });
    EXPECT_EQ(controller().selectedStyle().id, u"none"_s);
    EXPECT_EQ(button(u"use-"_s + kCleanup)->text(), u"Use"_s);
}

TEST_F(SettingsPageTest, ADownloadProgressesQueuesTheOthersAndCanBeCancelledAndResumed) {
    startWithServedModel();
    click(button(u"download-"_s + kCleanup));
    waitFor([&] {
        auto *bar = button<QProgressBar>(u"progress-"_s + kCleanup);
        return bar && bar->value() > 0;
    });
    EXPECT_EQ(button(u"download-"_s + kWhisperModelId)->text(), u"Add to queue"_s);
    click(button(u"download-"_s + kWhisperModelId));
    waitFor([&] { return detailOf(u"model-"_s + kWhisperModelId).endsWith(u"Queued for download · position 1"_s); });
    EXPECT_EQ(row(u"model-"_s + kWhisperModelId)->findChild<QLabel *>(u"pill"_s)->text(), u"QUEUED #1"_s);
    screenshot(&root(), u"settings-downloading"_s);
    click(button(u"cancel-"_s + kWhisperModelId));
    waitFor([&] { return button(u"download-"_s + kWhisperModelId) != nullptr; });

    click(button(u"cancel-"_s + kCleanup));
    waitFor([&] { return button(u"download-"_s + kCleanup) != nullptr; });
    // A cancelled download is silent and keeps what it had.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(button(u"download-"_s + kCleanup)->text(), u"Resume"_s);
    EXPECT_TRUE(detailOf(u"model-"_s + kCleanup).contains(u"Partial download saved · "_s));
    EXPECT_EQ(button(u"remove-"_s + kCleanup)->toolTip(), u"Delete partial download"_s);

    click(button(u"download-"_s + kCleanup));
    waitFor([&] { return button(u"use-"_s + kCleanup) != nullptr; });
    EXPECT_FALSE(detailOf(u"model-"_s + kCleanup).contains(u"Partial"_s));
    EXPECT_EQ(button(u"remove-"_s + kCleanup)->toolTip(), u"Remove model and associated files"_s);

    click(button(u"remove-"_s + kCleanup));
    auto *box = dialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), u"Remove Qwen3.5 2B?"_s);
    EXPECT_TRUE(box->informativeText().endsWith(*controller().modelsDirectoryPath()));
    click(find(u"Remove files"_s));
    waitFor([&] { return button(u"download-"_s + kCleanup) && button(u"download-"_s + kCleanup)->text() == u"Download"_s; });
}

TEST_F(SettingsPageTest, AFailedDownloadOpensItsDialogAndStaysRedOnTheRow) {
    startWithServedModel(false);  // nothing published: the server answers 404
    click(button(u"download-"_s + kCleanup));
    auto *box = dialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), u"Download could not be completed"_s);
    EXPECT_TRUE(box->informativeText().startsWith(u"HttpException: "_s)) << box->informativeText().toStdString();
    click(find(u"OK"_s));
    QLabel *detail = row(u"model-"_s + kCleanup)->findChild<QLabel *>(u"detail"_s);
    EXPECT_EQ(detail->property("text-role").toString(), u"error"_s);
}

struct ShortcutCase {
    const char *name;
    Value reply;            // what the host's capture answers
    QString status;         // the dialog's status line afterwards
    QString error;          // its error line, if any
    bool canSave;
};

class ShortcutEditor : public SettingsPageTest, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(ShortcutEditor, RecordsThroughTheHostAndSavesOnlyAnAcceptedShortcut) {
    const ShortcutCase &row = GetParam();
    host.answer(u"captureShortcut"_s, row.reply);
    start();
    openSettings();
    click(button(u"changeDictationShortcut"_s));
    auto *editor = dialog<ui::ShortcutEditorDialog>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), u"Change dictation shortcut"_s);
    EXPECT_EQ(editor->statusText()->text(), u"Current shortcut"_s);
    click(editor->recordButton());
    waitFor([&] { return !editor->listening(); });
    EXPECT_EQ(host.callsOf(u"captureShortcut"_s).first().arguments, Value(ValueMap{{u"kind"_s, u"dictation"_s}}));
    EXPECT_EQ(editor->statusText()->text(), row.status);
    EXPECT_EQ(editor->errorText()->isVisible(), !row.error.isEmpty());
    if (!row.error.isEmpty()) {
        EXPECT_EQ(editor->errorText()->text(), row.error);
        EXPECT_EQ(editor->recordButton()->text(), u"Try again"_s);
    }
    EXPECT_EQ(editor->saveButton()->isEnabled(), row.canSave);
    if (!row.canSave) return;
    screenshot(editor, u"shortcut-editor"_s);
    QPointer<ui::ShortcutEditorDialog> open(editor);
    click(editor->saveButton());
    waitFor([&] { return open.isNull(); });  // closed and released
    EXPECT_EQ(controller().settings().dictationShortcut.displayName(), u"Super+Ctrl+Space"_s);
    PreferencesStore preferences(preferencesPath());
    EXPECT_EQ(await(preferences.loadSettings()).dictationShortcut.keyCode, 49);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ShortcutEditor,
    ::testing::Values(
        ShortcutCase{"accepted",
                     Value(ValueMap{{u"valid"_s, true}, {u"keyCode"_s, 49}, {u"modifiers"_s, 9}, {u"keyLabel"_s, u"Space"_s}}),
                     u"Validated and ready to save"_s, QString(), true},
        ShortcutCase{"refused", Value(ValueMap{{u"valid"_s, false}, {u"message"_s, u"Another app uses ⌘Space."_s}}),
                     u"Current shortcut"_s, u"Another app uses ⌘Space."_s, false},
        ShortcutCase{"cancelled", Value(), u"Current shortcut"_s, QString(), false},
        ShortcutCase{"unreadable", Value(u"not a map"_s), u"Current shortcut"_s,
                     u"Quillory could not read that shortcut. Try again."_s, false}),
    CaseName());

TEST_F(SettingsPageTest, ClosingTheShortcutEditorWhileListeningStopsTheHostsCapture) {
    host.hold(u"captureShortcut"_s);
    start();
    openSettings();
    click(button(u"changeNoteShortcut"_s));
    auto *editor = dialog<ui::ShortcutEditorDialog>();
    click(editor->recordButton());
    EXPECT_EQ(editor->statusText()->text(), u"Listening… press and release your shortcut"_s);
    EXPECT_FALSE(editor->recordButton()->isEnabled());
    click(editor->cancelButton());
    waitFor([&] { return !host.callsOf(u"cancelShortcutCapture"_s).isEmpty(); });
    host.release(u"captureShortcut"_s);
    processEvents();
}

TEST_F(SettingsPageTest, PermissionRowsAndSwitchesActThroughTheController) {
    grant(u"denied"_s, u"authorized"_s, u"notDetermined"_s);
    start();
    openSettings();
    click(button(u"permission-microphone"_s));
    waitFor([&] { return !host.callsOf(u"openPermissionSettings"_s).isEmpty(); });
    EXPECT_EQ(host.callsOf(u"openPermissionSettings"_s).last().arguments,
              Value(ValueMap{{u"type"_s, u"microphone"_s}}));
    EXPECT_EQ(button(u"permission-accessibility"_s)->text(), u"Check again"_s);
    click(button(u"permission-accessibility"_s));
    waitFor([&] { return !host.callsOf(u"requestPermission"_s).isEmpty(); });
    EXPECT_EQ(button(u"permission-speech"_s), nullptr);  // there: no button
    EXPECT_EQ(row(u"permissionRow-appleIntelligence"_s), nullptr);

    auto *keepAudio = button<QCheckBox>(u"keepAudio"_s);
    ASSERT_TRUE(keepAudio->isChecked());
    click(keepAudio);
    PreferencesStore preferences(preferencesPath());
    waitFor([&] { return !await(preferences.loadSettings()).keepAudio; });
    waitFor([&] { return button<QCheckBox>(u"keepAudio"_s) != keepAudio; });  // rebuilt from the controller
    EXPECT_FALSE(button<QCheckBox>(u"keepAudio"_s)->isChecked());

    click(button(u"manageStyles"_s));
    EXPECT_EQ(controller().section(), AppSection::styles);
}

}  // namespace
