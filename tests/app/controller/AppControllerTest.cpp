/*
 * Runs the whole controller against a fake host, a temporary folder and tiny real models, and
 * checks what ends up in memory, on disk and at the host. A test usually prepares files, settings
 * and host answers first, then calls start(), which builds the controller and waits for its
 * start-up. Host events go in through send() and requests for local work through invoke(). Many
 * checks compare the controller's own state with a second store opened on the same files, since
 * the two may differ on purpose. Preparation has to come before start(), because start-up reads
 * it.
 */
#include "controller/AppController.h"
#include "history/HistoryStore.h"
#include "models/ModelManager.h"
#include "preferences/PreferencesStore.h"
#include "quillory/AppPaths.h"
#include "styles/CleanupPrompts.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/FakeHost.h"
#include "support/InferenceFixtures.h"
#include "support/ModelFixtures.h"
#include "support/OtherUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

const QString kWhisper = u"whisper-large-v3-turbo-q5"_s;
const QString kParakeet = u"parakeet-tdt-0.6b-v3-coreml"_s;
const QString kCleanup = u"qwen35-2b-general"_s;

// The real catalog, with the Whisper and cleanup entries pointing at the tiny
// test models, so that "installing" them is copying a file.
QList<LocalModelDescriptor> tinyCatalog() {
    return catalogWithFiles({{kWhisper, tinyWhisperModel()}, {kCleanup, tinyLlamaModel()}});
}

// The reply of a host that has granted all three permissions.
ValueMap grantedPermissions() {
    return {{u"microphone"_s, u"authorized"_s}, {u"speech"_s, u"authorized"_s}, {u"accessibility"_s, u"authorized"_s}};
}

// Owns the temporary folder, the fake host and the controller under test. The controller is made
// only by start(), so each test can first arrange what it will find.
class AppControllerTest : public ::testing::Test {
protected:
    // Start-up asks the host for these, so the answers must be in place before start(). A test
    // that wants something else sets its own answer afterwards, which replaces the one given here.
    void SetUp() override {
        host.answer(u"bootstrap"_s, Value(grantedPermissions()));
        host.answer(u"permissionStatus"_s, Value(grantedPermissions()));
        host.answer(u"isParakeetModelInstalled"_s, Value(false));
    }
    void TearDown() override {
        // Waits for the shutdown, so that no work of the controller is still running when the host
        // and the folder are destroyed. A test that already released the controller has nothing to
        // wait for.
        if (controller) await(controller->prepareForTermination());
    }

    // Both paths lie inside the temporary folder, which keeps a test away from the files of the
    // person who runs it.
    QString support() const { return directory.filePath(u"support"_s); }
    QString preferencesPath() const { return directory.filePath(u"config/preferences.json"_s); }

    // Puts a model where the controller will look for it, without a download. The temporary
    // manager serves only to ask for the file's place in the folder layout. An id other than the
    // Whisper one gets the tiny language model. Copying fails if the file is already there, so a
    // model is installed once per test.
    void install(const QString &modelId) {
        ModelManager models(support(), tinyCatalog());
        await(models.initialize());
        const LocalModelDescriptor &descriptor = *models.descriptor(modelId);
        QDir().mkpath(QFileInfo(models.layout().modelFile(descriptor)).path());
        ASSERT_TRUE(QFile::copy(modelId == kWhisper ? tinyWhisperModel() : tinyLlamaModel(),
                                models.layout().modelFile(descriptor)));
    }
    // Loads the stored settings, lets the test change them and saves them again, so fields the
    // test does not touch keep their values. It uses a store of its own and so sets up what the
    // next start will read.
    void storeSettings(const std::function<void(AppSettings &)> &change) {
        PreferencesStore preferences(preferencesPath());
        AppSettings settings = await(preferences.loadSettings());
        change(settings);
        await(preferences.saveSettings(settings));
    }
    // Reads the file again and not the controller's memory, which is how a test can tell a change
    // that was saved from one that was only applied.
    AppSettings storedSettings() {
        PreferencesStore preferences(preferencesPath());
        return await(preferences.loadSettings());
    }
    // Builds a controller and returns once its start-up has finished. The new controller is built
    // before the pointer lets go of an old one, so a test that starts twice first resets it;
    // otherwise two would work on the same files for a moment.
    AppController &start() {
        controller = std::make_unique<AppController>(
            host.libraryMessenger(), AppControllerOptions{.supportDirectory = support(),
                                                          .preferencesFile = preferencesPath(),
                                                          .llamaServerPath = AppPaths::llamaServerProgram(),
                                                          .configAsset = configAsset,
                                                          .catalog = tinyCatalog(),
                                                          .phaseFallbackDelay = milliseconds(300),
                                                          .permissionRequestSettle = milliseconds(10)});
        // Connected before initialize, so changes announced during start-up are counted too.
        QObject::connect(controller.get(), &AppController::changed, controller.get(), [this] { ++notifications; });
        await(controller->initialize());
        return *controller;
    }
    // For requests that are answered with a map. The reply is dereferenced without a check, so a
    // method that may reply with null has to be called through the host directly.
    ValueMap invoke(const QString &method, ValueMap arguments) {
        const Value reply = await(host.invokeLibrary(method, Value(std::move(arguments))));
        return *reply.toMap();
    }
    // Sends host events and waits until the controller has handled them all.
    void send(const QList<ValueMap> &events) {
        // Read before the first event goes out, so a change announced while the events are being
        // sent is counted. The wait expects at least one change for each event: with a count of 5
        // and two events it ends at 7.
        const int before = notifications;
        for (const ValueMap &event : events) host.sendEvent(event);
        ASSERT_TRUE(waitUntil([&] { return notifications >= before + events.size(); }));
    }

    // The order matters at the end: members are destroyed in reverse, so the controller goes
    // first, then the host, and the folder with its files last.
    QTemporaryDir directory;
    FakeHost host;
    // A test may point this at a configuration of its own, but only before start(), which hands
    // the path on.
    QString configAsset = QString::fromLatin1(AppConfig::kAssetPath);
    std::unique_ptr<AppController> controller;
    int notifications = 0;
};

// ---- start-up

struct StoredSettingsCase {
    const char *name;
    QString styleId;
    QString cleanupModelId;
    QString transcriptionModelId;
    // Whether the general cleanup model's file is put in place before the start.
    bool generalModelInstalled;
    QString expectedStyle;
    QString expectedCleanup;
    QString expectedTranscription;
    QString storedCleanupAfterwards;  // what the preferences hold after start-up
    // May differ from expectedStyle, because a style can be replaced in memory while the file
    // keeps the old id.
    QString storedStyleAfterwards;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second copy of the
// Test base class beside the fixture's.
class StoredSettings : public AppControllerTest, public ::testing::WithParamInterface<StoredSettingsCase> {};

// Checks every repair twice, in the running settings and in the stored ones.
TEST_P(StoredSettings, AreNormalisedAtStartUp) {
    const StoredSettingsCase &row = GetParam();
    if (row.generalModelInstalled) install(kCleanup);
    storeSettings([&](AppSettings &settings) {
        settings.selectedStyleId = row.styleId;
        settings.cleanupModelId = row.cleanupModelId;
        settings.transcriptionModelId = row.transcriptionModelId;
    });
    const AppController &app = start();
    ASSERT_EQ(app.initializationError(), std::nullopt);
    EXPECT_EQ(app.settings().selectedStyleId, row.expectedStyle);
    EXPECT_EQ(app.settings().cleanupModelId, row.expectedCleanup);
    EXPECT_EQ(app.settings().transcriptionModelId, row.expectedTranscription);
    EXPECT_EQ(storedSettings().cleanupModelId, row.storedCleanupAfterwards);
    EXPECT_EQ(storedSettings().selectedStyleId, row.storedStyleAfterwards);
}

// An empty QString stands for no cleanup model. The rows show that the same kind of old id can end
// in two ways: qwen35-4b-general becomes the general model if that is installed, while
// qwen35-2b-transcriber without it becomes none. A chosen model whose file is gone is dropped too,
// but an id the controller does not know is left alone, in memory and on disk.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSettings,
    ::testing::Values(
        // A missing style is replaced in memory only: nothing else needed saving.
        StoredSettingsCase{"MissingStyleBecomesClear", u"gone"_s, QString(), u"apple-speech"_s, false, u"clear"_s,
                           QString(), u"apple-speech"_s, QString(), u"gone"_s},
        // Another repair saves the settings, and the missing style with them.
        StoredSettingsCase{"MissingStyleIsSavedWithAnotherRepair", u"gone"_s, u"corvel-cleanup-lfm25-350m"_s,
                           u"apple-speech"_s, false, u"clear"_s, QString(), u"apple-speech"_s, QString(), u"clear"_s},
        // Linux has no system language model: choosing it was choosing none.
        StoredSettingsCase{"TheSystemModelCountsAsNone", u"concise"_s, u"apple-foundation"_s, u"apple-speech"_s,
                           false, u"concise"_s, QString(), u"apple-speech"_s, QString(), u"concise"_s},
        StoredSettingsCase{"RetiredModelBecomesNone", u"concise"_s, u"corvel-cleanup-lfm25-350m"_s, u"apple-speech"_s,
                           false, u"concise"_s, QString(), u"apple-speech"_s, QString(), u"concise"_s},
        StoredSettingsCase{"OldQwenBecomesInstalledGeneral", u"clear"_s, u"qwen35-4b-general"_s, u"apple-speech"_s,
                           true, u"clear"_s, kCleanup, u"apple-speech"_s, kCleanup, u"clear"_s},
        StoredSettingsCase{"OldQwenWithoutGeneralBecomesNone", u"clear"_s, u"qwen35-2b-transcriber"_s,
                           u"apple-speech"_s, false, u"clear"_s, QString(), u"apple-speech"_s, QString(), u"clear"_s},
        StoredSettingsCase{"UninstalledGeneralBecomesNone", u"clear"_s, kCleanup, u"apple-speech"_s, false,
                           u"clear"_s, QString(), u"apple-speech"_s, QString(), u"clear"_s},
        StoredSettingsCase{"DeletedWhisperBecomesAppleSpeech", u"clear"_s, QString(), kWhisper, false, u"clear"_s,
                           QString(), u"apple-speech"_s, QString(), u"clear"_s},
        StoredSettingsCase{"UnknownCleanupIdIsKept", u"clear"_s, u"someone-elses-model"_s, u"apple-speech"_s, false,
                           u"clear"_s, u"someone-elses-model"_s, u"apple-speech"_s, u"someone-elses-model"_s,
                           u"clear"_s}),
    CaseName());

TEST_F(AppControllerTest, StartUpTalksToTheHostAndPreloadsTheSelectedModels) {
    install(kWhisper);
    storeSettings([](AppSettings &settings) {
        settings.transcriptionModelId = kWhisper;
        settings.selectedStyleId = u"concise"_s;
    });
    const AppController &app = start();
    EXPECT_TRUE(app.isInitialized());
    EXPECT_EQ(app.initializationError(), std::nullopt);
    EXPECT_EQ(host.callsOf(u"bootstrap"_s).size(), 1);
    // An assertion, since the next line takes the first call from the list. It also fixes that
    // start-up configures the host once.
    ASSERT_EQ(host.callsOf(u"configure"_s).size(), 1);
    const ValueMap configure = *host.callsOf(u"configure"_s).first().arguments.toMap();
    // No cleanup model is installed: captures go without cleanup, and nothing fails for it.
    EXPECT_FALSE(app.cleansCaptures());
    // The host is told none although concise is selected: with no model to clean with, the style
    // sent differs from the style chosen.
    EXPECT_EQ(valueAt(configure, u"styleId"_s), Value(u"none"_s));
    EXPECT_EQ(valueAt(configure, u"cleanupModelName"_s), Value(QString()));
    EXPECT_EQ(app.selectedStyle().id, u"concise"_s) << "the choice waits for a model";
    // Nothing on Linux is granted in a dialog, so ready permissions say nothing
    // about the onboarding: only its own flag does.
    ASSERT_TRUE(app.capturePermissionsReady());
    EXPECT_FALSE(app.onboardingComplete());
    PreferencesStore preferences(preferencesPath());
    EXPECT_FALSE(await(preferences.onboardingComplete()));
    // Loading the engine may go on after start-up has returned, so this waits for it and does not
    // check at once.
    EXPECT_TRUE(waitUntil([&] { return app.transcriptionEngineLoaded(); }));
}

// The flag is written by a separate store before the start, so the controller can know of it only
// from the file.
TEST_F(AppControllerTest, AnOnboardingFinishedBeforeStaysFinished) {
    PreferencesStore preferences(preferencesPath());
    await(preferences.setOnboardingComplete());
    EXPECT_TRUE(start().onboardingComplete());
}

// Start-up ends as initialised even when it failed, so the window has something to show, and the
// error text is kept beside it. The host's bootstrap is not called in that case.
TEST_F(AppControllerTest, AFailingStartUpShowsItsErrorAndStillFinishes) {
    // A directory where the database file belongs cannot be opened.
    QDir().mkpath(HistoryStore::databasePathIn(support()) + u"/not-a-file"_s);
    const AppController &app = start();
    EXPECT_TRUE(app.isInitialized());
    ASSERT_TRUE(app.initializationError().has_value());
    EXPECT_TRUE(app.initializationError()->startsWith(u"DatabaseException("_s)) << app.initializationError()->toStdString();
    EXPECT_TRUE(host.callsOf(u"bootstrap"_s).isEmpty());
}

// ---- files

// Every file and folder under `root` but the root itself.
QStringList everythingUnder(const QString &root) {
    QStringList paths;
    // Hidden entries have to be asked for, or the queue in the .downloads folder would be missed.
    // System entries take in what is neither a plain file nor a folder.
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) paths << entries.next();
    // The iterator gives no fixed order; sorting makes a failure message read the same on each
    // run.
    paths.sort();
    return paths;
}

// What Quillory keeps is the user's alone: another person on this machine
// reads none of it, neither what a start writes nor what an older one (or a
// wider umask) left open to others.
struct PrivateFilesCase {
    std::string name;
    // If true, the folder is first filled as by an earlier run and opened to everybody; if false,
    // the start meets an empty folder.
    bool olderFilesLeftOpen;
    QStringList written;  // what must be there afterwards, under the test's folder
};

// Adds the files of an earlier run, which the fixture's start would not make by itself.
class PrivateFilesTest : public AppControllerTest, public ::testing::WithParamInterface<PrivateFilesCase> {
protected:
    // Makes a recording, a download queue, settings and a history, closes the history and then
    // gives each folder mode 0755 and each file 0644. The change of modes has to come last, as it
    // reaches only what exists by then. The temporary folder itself is not among the paths and
    // gets its mode in the test.
    void leaveOlderFilesOpen() {
        writeBytes(recording(), "RIFF");
        writeBytes(support() + u"/Models/.downloads/queue.json"_s, R"({"modelIds":[]})");
        // Recordings must be kept, or the capture sent later in the test would delete the very
        // file whose mode is to be checked.
        storeSettings([](AppSettings &settings) { settings.keepAudio = true; });
        HistoryStore history(HistoryStore::databasePathIn(support()));
        await(history.initialize());
        HistoryEntry older;
        older.id = u"1-1"_s;
        older.createdAt = DateTime::parse(u"2026-12-01T09:00:00Z"_s);
        older.rawTranscript = older.finalText = u"my bank password is swordfish"_s;
        older.styleId = older.styleName = u"none"_s;
        await(history.insert(older));
        await(history.close());
        for (const QString &path : everythingUnder(directory.path())) {
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644), 0);
        }
    }
    QString recording() const { return support() + u"/Recordings/voice-20261201-090000-000.wav"_s; }
};

// Looks at the files in two ways: by their permission bits and by letting another user try to read
// them. That user must be able to pass through the outer folder, because a closed one would hide
// open files inside it and the test would prove nothing.
TEST_P(PrivateFilesTest, AnotherUserReadsNothingQuilloryKeeps) {
    const PrivateFilesCase &row = GetParam();
    OtherUser other;
    ASSERT_TRUE(other.isAvailable());
    // Others may pass through the folder above, as through a home folder.
    ASSERT_TRUE(QFile::setPermissions(directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                            QFile::ReadOther | QFile::ExeOther));
    // Has to happen before the start, whose job it is to close what was left open.
    if (row.olderFilesLeftOpen) leaveOlderFilesOpen();

    AppController &app = start();
    ValueMap complete{{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"meet me at noon"_s}};
    if (row.olderFilesLeftOpen) complete.insert({u"audioPath"_s, Value(recording())});
    send({complete});
    // Changing a setting makes the controller write the preferences, so that file too comes from
    // this run, also in the case that began with an empty folder.
    AppSettings settings = app.settings();
    settings.transcriptionLanguage = u"auto"_s;
    await(app.updateSettings(settings));

    const QStringList paths = everythingUnder(directory.path());
    // Without this check a start that wrote nothing would pass, as an empty list holds no readable
    // file.
    for (const QString &name : row.written) {
        EXPECT_TRUE(paths.contains(directory.filePath(name))) << name.toStdString() << " is not there";
    }
    EXPECT_EQ(notPrivate(paths), QStringList());
    EXPECT_EQ(other.readable(paths), QStringList());
}

// SQLite keeps the -wal and -shm files beside a database in write-ahead mode while it is open.
// They hold captured text as well, and the controller is still running when the test looks, so
// they must be there and be private.
const QStringList historyAndPreferences{u"support/quillory.sqlite"_s, u"support/quillory.sqlite-wal"_s,
                                        u"support/quillory.sqlite-shm"_s, u"config/preferences.json"_s};

INSTANTIATE_TEST_SUITE_P(
    Starts, PrivateFilesTest,
    ::testing::Values(PrivateFilesCase{"First", false, historyAndPreferences + QStringList{u"support/Models"_s}},
                      PrivateFilesCase{"AfterAnOlderOneLeftThemOpen", true,
                                       historyAndPreferences + QStringList{u"support/Recordings/voice-20261201-090000-000.wav"_s,
                                                                           u"support/Models/.downloads/queue.json"_s}}),
    CaseName());

// ---- derived values

struct PermissionCase {
    const char *name;
    QString microphone;
    QString speech;
    // If true, Whisper is installed and selected; otherwise the default engine stays in use.
    bool localModel;
    bool ready;
};

class CapturePermissions : public AppControllerTest, public ::testing::WithParamInterface<PermissionCase> {};

// Speech permission matters only for the system's recogniser. A local model needs the microphone
// alone, so denied speech does not block it, but a denied microphone blocks both.
TEST_P(CapturePermissions, FollowTheTranscriptionModel) {
    const PermissionCase &row = GetParam();
    if (row.localModel) {
        install(kWhisper);
        storeSettings([](AppSettings &settings) { settings.transcriptionModelId = kWhisper; });
    }
    // Replaces the fixture's granted permissions. Accessibility is left out of the reply, and two
    // of the cases are ready all the same.
    host.answer(u"bootstrap"_s, Value(ValueMap{{u"microphone"_s, row.microphone}, {u"speech"_s, row.speech}}));
    EXPECT_EQ(start().capturePermissionsReady(), row.ready);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CapturePermissions,
    ::testing::Values(PermissionCase{"AppleSpeechNeedsBoth", u"authorized"_s, u"denied"_s, false, false},
                      PermissionCase{"LocalModelNeedsOnlyTheMicrophone", u"authorized"_s, u"denied"_s, true, true},
                      PermissionCase{"NoMicrophoneNoCapture", u"denied"_s, u"authorized"_s, true, false},
                      PermissionCase{"AppleSpeechWithBoth", u"authorized"_s, u"authorized"_s, false, true}),
    CaseName());

// Passing no kind asks for entries of every kind. The search also narrows the list for a single
// kind: the match is a note, so the dictations come out empty.
TEST_F(AppControllerTest, SearchIgnoresCaseAndSurroundingBlanks) {
    AppController &app = start();
    send({{{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"buy oat milk"_s}, {u"mode"_s, u"note"_s}},
          {{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"call the bank"_s}}});
    // Trimmed and without regard to case this is milk, which is found in the first text and not in
    // the second.
    app.setSearchQuery(u"  MILK "_s);
    ASSERT_EQ(app.entriesFor(std::nullopt).size(), 1);
    EXPECT_EQ(app.entriesFor(std::nullopt).first().finalText, u"buy oat milk"_s);
    EXPECT_TRUE(app.entriesFor(CaptureKind::dictation).isEmpty());
    app.setSearchQuery(QString());
    EXPECT_EQ(app.entriesFor(std::nullopt).size(), 2);
    EXPECT_EQ(app.entriesFor(std::nullopt).first().finalText, u"call the bank"_s);  // newest first
    // Two texts of three words each give 6.
    EXPECT_EQ(app.totalWords(), 6);
}

// ---- models

struct ModelListCase {
    const char *name;
    // Null keeps the configuration that ships with the program; otherwise this text is written to
    // a file and used in its place.
    const char *config;
    QStringList transcription;
    // The accelerator has a list of its own and must not turn up among the transcription models.
    QStringList accelerators;
};

class ModelLists : public AppControllerTest, public ::testing::WithParamInterface<ModelListCase> {};

// Keeps the order of the list, since the test compares order as well as content.
QStringList idsOf(const QList<ManagedLocalModel> &models) {
    QStringList ids;
    for (const ManagedLocalModel &model : models) ids << model.descriptor.modelId;
    return ids;
}

// The configuration decides only what is shown. The cleanup list is the same in each case, which
// shows that the transcription switches do not touch it.
TEST_P(ModelLists, HoldEachPurposesModelsInCatalogOrderAndHideWhatTheConfigurationHides) {
    if (GetParam().config) {
        configAsset = directory.filePath(u"app_settings.json"_s);
        writeBytes(configAsset, GetParam().config);
    }
    const AppController &app = start();
    EXPECT_EQ(idsOf(app.cleanupModels()), QStringList{kCleanup});
    EXPECT_EQ(idsOf(app.transcriptionModels()), GetParam().transcription);
    EXPECT_EQ(idsOf(app.transcriptionAccelerators()), GetParam().accelerators);
}

// With the shipped configuration and with a file that sets only the Whisper switch, the encoder
// stays hidden. It appears only where its own switch is true.
INSTANTIATE_TEST_SUITE_P(
    Configurations, ModelLists,
    ::testing::Values(
        ModelListCase{"shipped", nullptr, {kWhisper, kParakeet}, {}},
        ModelListCase{"whisperHidden", R"({"transcription":{"showWhisperModelInSettings":false}})", {kParakeet}, {}},
        ModelListCase{"encoderShown",
                      R"({"transcription":{"showWhisperModelInSettings":true,"showWhisperCoreMlEncoderInSettings":true}})",
                      {kWhisper, kParakeet}, {u"whisper-large-v3-turbo-coreml-encoder"_s}}),
    CaseName());

// Whisper keeps the chosen language, while choosing Parakeet sets it back to auto, in memory and
// in the file.
TEST_F(AppControllerTest, TranscriptionModelSelectionAdjustsTheLanguage) {
    install(kWhisper);
    host.answer(u"isParakeetModelInstalled"_s, Value(true));
    storeSettings([](AppSettings &settings) { settings.transcriptionLanguage = u"zh"_s; });
    AppController &app = start();
    // The host only claims that Parakeet is installed. The test adds the model's folder itself,
    // since nothing is downloaded here.
    QDir().mkpath(app.modelManager().layout().modelDirectory(*app.modelManager().descriptor(kParakeet)));

    await(app.activateTranscriptionModel(kWhisper));
    EXPECT_EQ(app.settings().transcriptionLanguage, u"zh"_s);
    EXPECT_TRUE(app.transcriptionEngineLoaded());

    await(app.activateTranscriptionModel(kParakeet));
    EXPECT_EQ(app.settings().transcriptionModelId, kParakeet);
    EXPECT_EQ(app.settings().transcriptionLanguage, u"auto"_s);
    EXPECT_EQ(storedSettings().transcriptionLanguage, u"auto"_s);
    EXPECT_EQ(host.callsOf(u"preloadParakeetModel"_s).size(), 1);
    // The id is set only while a model is being activated, so it has to be empty again at the end.
    EXPECT_EQ(app.activatingModelId(), std::nullopt);

    // Parakeet runs in the host, so leaving it must tell the host to unload it. Afterwards no
    // local engine counts as loaded.
    await(app.activateTranscriptionModel(u"apple-speech"_s));
    EXPECT_EQ(host.callsOf(u"unloadParakeetModel"_s).size(), 1);
    EXPECT_FALSE(app.transcriptionEngineLoaded());
}

// A refused activation leaves nothing half done: the error tells a missing file from an unknown
// id, and no model remains marked as being activated.
TEST_F(AppControllerTest, CleanupModelSelectionChecksTheModelAndTurnsCleanupOn) {
    storeSettings([](AppSettings &settings) { settings.selectedStyleId = u"none"_s; });
    AppController &app = start();
    EXPECT_TRUE(app.cleanupDisabled());
    EXPECT_EQ(failureOf(app.activateModel(kCleanup)), u"Bad state: Qwen3.5 2B must be installed before use."_s);
    EXPECT_TRUE(failureOf(app.activateModel(u"nope"_s)).startsWith(u"Invalid argument(s): "_s));
    EXPECT_EQ(app.activatingModelId(), std::nullopt);

    // A system model Linux does not have is no model: going without one turns nothing on.
    await(app.activateModel(u"apple-foundation"_s));
    // The system model is accepted without an error but stored as no model, so the style stays at
    // none and cleanup remains off.
    EXPECT_EQ(app.settings().cleanupModelId, QString());
    EXPECT_EQ(app.settings().selectedStyleId, u"none"_s);
}

// Activating a model with the style none selected switches to clear, because a model without a
// style would do nothing. Removing the model does not undo that choice: the app still shows clear,
// but the host is told none.
TEST_F(AppControllerTest, ACleanupModelTurnsCleanupOnAndRemovingItTurnsItOff) {
    install(kCleanup);
    storeSettings([](AppSettings &settings) { settings.selectedStyleId = u"none"_s; });
    AppController &app = start();
    await(app.activateModel(kCleanup));
    EXPECT_EQ(app.selectedCleanupModelName(), app.modelManager().descriptor(kCleanup)->displayName);
    EXPECT_EQ(storedSettings().selectedStyleId, u"clear"_s);
    EXPECT_TRUE(app.cleansCaptures());
    EXPECT_EQ(valueAt(*host.callsOf(u"configure"_s).last().arguments.toMap(), u"styleId"_s), Value(u"clear"_s));

    await(app.removeModel(kCleanup));
    EXPECT_EQ(app.settings().cleanupModelId, QString());
    EXPECT_EQ(app.selectedStyle().id, u"clear"_s);
    EXPECT_EQ(app.modelManager().model(kCleanup).state, ModelInstallState::notDownloaded);
    const ValueMap configure = *host.callsOf(u"configure"_s).last().arguments.toMap();
    EXPECT_EQ(valueAt(configure, u"styleId"_s), Value(u"none"_s));
    EXPECT_EQ(valueAt(configure, u"cleanupModelName"_s), Value(QString()));
    // The server is a child process and may take a moment to end after the model's removal, hence
    // the wait. One left behind would outlive the test.
    EXPECT_TRUE(waitUntil([] { return childProcessesNamed(u"llama-server"_s).isEmpty(); }));
}

// ---- styles

TEST_F(AppControllerTest, StylesAreSavedSelectedAndDeleted) {
    AppController &app = start();
    // Starting from a built-in style gives valid values for every field; the new id is what makes
    // it a custom one.
    CleanupStyle custom = *findBuiltInCleanupStyle(u"clear"_s);
    custom.id = u"pirate"_s;
    custom.name = u"Pirate"_s;
    custom.isBuiltIn = true;  // only built-in ids are built in
    // With true as the second argument the saved style also becomes the selected one, as the next
    // check shows.
    await(app.saveStyle(custom, true));
    EXPECT_EQ(app.selectedStyle().id, u"pirate"_s);
    EXPECT_FALSE(app.styles().last().isBuiltIn);

    // Deleting a built-in style does nothing, so the list still holds the built-in ones and the
    // one that was added.
    await(app.deleteStyle(*findBuiltInCleanupStyle(u"concise"_s)));
    EXPECT_EQ(app.styles().size(), builtInCleanupStyles().size() + 1);

    // This deletes the selected style, so the selection has to move to one that exists. Both
    // memory and file end up at clear, or the next start would find an id without a style.
    await(app.deleteStyle(custom));
    EXPECT_EQ(app.settings().selectedStyleId, u"clear"_s);
    EXPECT_EQ(storedSettings().selectedStyleId, u"clear"_s);
    PreferencesStore preferences(preferencesPath());
    EXPECT_EQ(await(preferences.loadStyles()), builtInCleanupStyles());
}

// ---- shutdown

TEST_F(AppControllerTest, ShutdownRunsOnceAndLaterHostRequestsAreRefused) {
    // Parakeet is selected so that the shutdown has something to ask of the host: the unload call,
    // which can then be held to keep the shutdown open.
    host.answer(u"isParakeetModelInstalled"_s, Value(true));
    storeSettings([](AppSettings &settings) { settings.transcriptionModelId = kParakeet; });
    AppController &app = start();
    ASSERT_EQ(app.settings().transcriptionModelId, kParakeet);
    host.hold(u"unloadParakeetModel"_s);
    QCoro::Task<> first = app.prepareForTermination();
    // Asked for while the first shutdown is still waiting for the host. It has to join that one
    // and not begin another.
    QCoro::Task<> second = app.prepareForTermination();
    ASSERT_TRUE(waitUntil([&] { return !host.callsOf(u"unloadParakeetModel"_s).isEmpty(); }));
    host.release(u"unloadParakeetModel"_s);
    // The second is awaited before the first, so it must finish on its own account and not because
    // the caller happened to await the first. The third call, made after the end, has to return as
    // well.
    await(std::move(second));
    await(std::move(first));
    await(app.prepareForTermination());
    EXPECT_TRUE(app.terminating());
    EXPECT_EQ(host.callsOf(u"unloadParakeetModel"_s).size(), 1) << "one shutdown, however often it was asked for";

    // Taken after the shutdown. The two refused requests below must not add a call, as the host
    // may already be closing.
    const qsizetype callsBefore = host.calls().size();
    EXPECT_EQ(invoke(u"localModelTranscription"_s, {{u"modelId"_s, kParakeet}, {u"audioPath"_s, u"/a.wav"_s}}),
              (ValueMap{{u"success"_s, false}, {u"error"_s, u"The local transcription service is unavailable."_s}}));
    EXPECT_EQ(invoke(u"localModelCleanup"_s, {{u"modelId"_s, kCleanup}, {u"transcript"_s, u"x"_s}}),
              (ValueMap{{u"success"_s, false}, {u"error"_s, u"The local cleanup service is unavailable."_s}}));
    EXPECT_EQ(host.calls().size(), callsBefore) << "after shutdown nothing reaches the host";
    controller.reset();
}

// The window's teardown disposes the controller and destroys it at once, while
// its shutdown is still running; start-up may still be running too. Whatever
// is left runs on the parts, never on freed memory (the sanitizer build checks).
TEST_F(AppControllerTest, CanBeDestroyedRightAfterDispose) {
    // The first round has a capture stored just before the end, so the history is in use when the
    // controller goes.
    start();
    send({{{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"before the end"_s}}});
    // Begins the shutdown without waiting for it; the next line destroys the controller while that
    // work may still be under way.
    controller->dispose();
    controller.reset();
    QElapsedTimer settle;
    settle.start();
    // The condition is nothing but the clock: the wait gives leftover work half a second to run,
    // and would bring to light any that still used the destroyed controller.
    waitUntil([&] { return settle.elapsed() > 500; });

    // The second round selects a cleanup model, so there may be a server process to end as well,
    // even though the object that started it is gone.
    install(kCleanup);
    storeSettings([](AppSettings &settings) { settings.cleanupModelId = kCleanup; });
    start();
    controller->dispose();
    controller.reset();
    EXPECT_TRUE(waitUntil([] { return childProcessesNamed(u"llama-server"_s).isEmpty(); }));
    // The shutdown ends by closing the history, which removes its write-ahead
    // log; nothing of it may be left suspended when the test ends.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(HistoryStore::databasePathIn(support()) + u"-wal"_s); }));
    settle.restart();
    waitUntil([&] { return settle.elapsed() > 200; });
}

// A start-up that is cut short must not damage what was stored: the one entry written beforehand
// has to be there at the end.
TEST_F(AppControllerTest, CanBeDestroyedWhileStarting) {
    {
        // This store is closed and destroyed before the controller opens the same database, so the
        // entry is on disk by then.
        HistoryStore stored(HistoryStore::databasePathIn(support()));
        await(stored.initialize());
        HistoryEntry entry;
        entry.id = u"kept"_s;
        entry.rawTranscript = entry.finalText = u"kept"_s;
        await(stored.insert(entry));
        await(stored.close());
    }
    // Built here and not through start(), which would wait for the start-up to finish.
    controller = std::make_unique<AppController>(
        host.libraryMessenger(), AppControllerOptions{.supportDirectory = support(),
                                                      .preferencesFile = preferencesPath(),
                                                      .llamaServerPath = AppPaths::llamaServerProgram(),
                                                      .catalog = tinyCatalog()});
    // A QCoro task begins to run when the function is called, so the start-up is under way
    // although nobody awaits it yet. Processing events takes it a little further before the
    // controller is destroyed.
    QCoro::Task<> starting = controller->initialize();
    processEvents();
    controller.reset();
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 500; });
    // Opening the database again shows that it was left in a usable state, and the count shows
    // that nothing was lost or added.
    HistoryStore stored(HistoryStore::databasePathIn(support()));
    await(stored.initialize());
    EXPECT_EQ(await(stored.loadEntries()).entries.size(), 1);
    await(stored.close());
}

// ---- capture intake

TEST_F(AppControllerTest, ACompleteEventBecomesAHistoryEntry) {
    // The event names no style, so the entry must take its style from the selected one.
    storeSettings([](AppSettings &settings) { settings.selectedStyleId = u"concise"_s; });
    AppController &app = start();
    // The event has no time of its own, so the entry gets the time at which it is handled. That
    // can't be earlier than this moment, which gives the check below its lower bound.
    const qint64 before = DateTime::now().microsecondsSinceEpoch();
    send({{{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"raw words"_s}, {u"mode"_s, u"note"_s},
           {u"durationMs"_s, 1200}}});
    ASSERT_EQ(app.entries().size(), 1);
    const HistoryEntry entry = app.entries().first();
    EXPECT_EQ(entry.rawTranscript, u"raw words"_s);
    EXPECT_EQ(entry.finalText, u"raw words"_s);
    EXPECT_EQ(entry.kind, CaptureKind::note);
    EXPECT_EQ(entry.styleId, u"concise"_s);
    EXPECT_EQ(entry.styleName, u"Concise"_s);
    EXPECT_EQ(entry.durationMs, 1200);
    EXPECT_GE(entry.createdAt.microsecondsSinceEpoch(), before);
    // The id begins with the creation time in microseconds and a dash. What follows the dash is
    // needed to tell captures of the same instant apart.
    EXPECT_TRUE(entry.id.startsWith(QString::number(entry.createdAt.microsecondsSinceEpoch()) + u'-'));
    EXPECT_EQ(app.section(), AppSection::notes);
    EXPECT_EQ(app.liveTranscript(), u"raw words"_s);

    // A second store on the same database shows that the entry was really written, and comparing
    // whole entries covers fields that are not checked one by one.
    HistoryStore stored(HistoryStore::databasePathIn(support()));
    await(stored.initialize());
    EXPECT_EQ(await(stored.loadEntries()).entries, app.entries());
    await(stored.close());
}

// With recordings not kept, the file is deleted and the entry must lose its path too, or it would
// offer to play a file that is gone.
TEST_F(AppControllerTest, CapturesAtTheSameInstantGetDistinctIdsAndDroppedAudioIsDeleted) {
    storeSettings([](AppSettings &settings) { settings.keepAudio = false; });
    AppController &app = start();
    const QString audio = directory.filePath(u"voice.wav"_s);
    writeBytes(audio, "RIFF");
    const ValueMap complete{{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"same"_s},
                            {u"createdAt"_s, u"2026-12-15T09:00:00.000"_s}, {u"audioPath"_s, audio}};
    // The same event twice, with a fixed time, so only the id can tell the entries apart. The
    // second one names a recording that is already deleted by then, and it is stored all the same.
    send({complete, complete});
    ASSERT_EQ(app.entries().size(), 2);
    EXPECT_NE(app.entries()[0].id, app.entries()[1].id);
    EXPECT_EQ(app.entries()[0].createdAt, app.entries()[1].createdAt);
    EXPECT_EQ(app.entries()[0].audioPath, std::nullopt);
    EXPECT_FALSE(QFile::exists(audio));
    HistoryStore stored(HistoryStore::databasePathIn(support()));
    await(stored.initialize());
    const LoadedHistory rows = await(stored.loadEntries());
    ASSERT_EQ(rows.entries.size(), 2);
    EXPECT_EQ(rows.entries[0].audioPath, std::nullopt) << "the stored row keeps no path either";
    await(stored.close());
}

TEST_F(AppControllerTest, EventsAreHandledInOrderAndAFailureDoesNotStopTheQueue) {
    storeSettings([](AppSettings &settings) { settings.keepAudio = false; });
    AppController &app = start();
    // Deleting a non-empty directory fails: the capture is stored all the same,
    // keeping its recording, and the failure is reported.
    const QString stubborn = directory.filePath(u"stubborn"_s);
    // The folder inside is what makes the deletion fail: a path that is not an empty folder or a
    // file can't simply be removed.
    QDir().mkpath(stubborn + u"/inside"_s);
    send({{{u"phase"_s, u"recording"_s}, {u"recordingActive"_s, true}, {u"mode"_s, u"note"_s},
           {u"heldShortcut"_s, true}},
          {{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"not lost"_s}, {u"audioPath"_s, stubborn}}});
    ASSERT_EQ(app.entries().size(), 1);
    EXPECT_EQ(app.entries().first().finalText, u"not lost"_s);
    EXPECT_EQ(app.entries().first().audioPath, stubborn);
    EXPECT_TRUE(app.statusMessage().startsWith(u"The recording could not be deleted: FileSystemException: "_s))
        << app.statusMessage().toStdString();
    // The fixture sets the fall-back to 300 ms; the 3000 ms are only the limit for a slow machine.
    EXPECT_TRUE(waitUntil([&] { return app.phase() == protocol::CapturePhase::idle; }, 3000)) << "the fall-back ran";
    // Shows that the queue still works after the failure: the next event is stored like the one
    // before it and stands first.
    send({{{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"kept"_s}}});
    ASSERT_EQ(app.entries().size(), 2);
    EXPECT_EQ(app.entries().first().finalText, u"kept"_s);

    send({{{u"phase"_s, u"recording"_s}, {u"recordingActive"_s, true}, {u"mode"_s, u"note"_s},
           {u"heldShortcut"_s, true}}});
    EXPECT_EQ(app.activeCaptureKind(), CaptureKind::note);
    EXPECT_TRUE(app.heldShortcut());
    EXPECT_TRUE(app.isRecording());
    // Once recording is no longer active, the kind of capture and the held shortcut are cleared,
    // while the app stays busy until the transcription ends.
    send({{{u"phase"_s, u"transcribing"_s}, {u"recordingActive"_s, false}}});
    EXPECT_EQ(app.activeCaptureKind(), std::nullopt);
    EXPECT_FALSE(app.heldShortcut());
    EXPECT_TRUE(app.isBusy());
}

// The finished state is shown for a short time and then gives way to idle, unless something newer
// has happened meanwhile.
TEST_F(AppControllerTest, CompleteFallsBackToIdleUnlessAnotherEventCame) {
    AppController &app = start();
    send({{{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"done"_s}}});
    EXPECT_EQ(app.phase(), protocol::CapturePhase::complete);
    EXPECT_TRUE(waitUntil([&] { return app.phase() == protocol::CapturePhase::idle; }, 3000));

    send({{{u"phase"_s, u"noSpeech"_s}}, {{u"phase"_s, u"recording"_s}}});
    // Here the wait is meant to run out. 600 ms is twice the fall-back delay, so a fall-back left
    // over from noSpeech would have turned the new recording into idle by then.
    EXPECT_FALSE(waitUntil([&] { return app.phase() != protocol::CapturePhase::recording; }, 600));
}

// ---- the host's requests for local work

TEST_F(AppControllerTest, LocalTranscriptionRequestsAreCheckedAndAnswered) {
    // The host gets each failure as a map with a readable error and never as an exception, so it
    // can show the text as it is.
    install(kWhisper);
    storeSettings([](AppSettings &settings) {
        settings.transcriptionModelId = kWhisper;
        settings.transcriptionLanguage = u"auto"_s;
    });
    start();
    const QString audio = directory.filePath(u"voice.wav"_s);
    writeNoiseWav(audio, 2.0);

    // The tiny test model gives the same words for this noise, which makes the text a fixed value
    // to check.
    EXPECT_EQ(invoke(u"localModelTranscription"_s, {{u"modelId"_s, kWhisper}, {u"audioPath"_s, audio}}),
              (ValueMap{{u"success"_s, true}, {u"text"_s, u"Hello world"_s}}));
    // The audio is valid, so the refusal is due to the model alone: a request for a model other
    // than the selected one is not run with whatever is loaded.
    EXPECT_EQ(invoke(u"localModelTranscription"_s, {{u"modelId"_s, kParakeet}, {u"audioPath"_s, audio}}),
              (ValueMap{{u"success"_s, false},
                        {u"error"_s, u"Bad state: The selected transcription model changed during transcription."_s}}));
    EXPECT_EQ(invoke(u"localModelTranscription"_s, {{u"modelId"_s, kWhisper}, {u"audioPath"_s, u""_s}}),
              (ValueMap{{u"success"_s, false}, {u"error"_s, u"Invalid argument(s): No recorded audio was provided."_s}}));
    EXPECT_EQ(invoke(u"localModelTranscription"_s,
                     {{u"modelId"_s, kWhisper}, {u"audioPath"_s, directory.filePath(u"gone.wav"_s)}}),
              (ValueMap{{u"success"_s, false}, {u"error"_s, u"Bad state: The recorded audio file is missing."_s}}));
}

TEST_F(AppControllerTest, LocalCleanupRequestsAreCheckedAndAnswered) {
    install(kCleanup);
    storeSettings([](AppSettings &settings) { settings.cleanupModelId = kCleanup; });
    start();
    // The style id in the request no longer exists. The transcript is cleaned nevertheless, so a
    // style deleted during a capture does not cost the user the cleanup.
    const ValueMap cleaned =
        invoke(u"localModelCleanup"_s, {{u"transcript"_s, u"so um hi"_s}, {u"modelId"_s, kCleanup},
                                        {u"styleId"_s, u"no-longer-there"_s}});
    EXPECT_EQ(valueAt(cleaned, u"success"_s), Value(true));
    EXPECT_EQ(valueAt(cleaned, u"text"_s), Value(u"Hello world."_s));
    EXPECT_EQ(valueAt(cleaned, u"modelId"_s), Value(kCleanup));
    EXPECT_EQ(valueAt(cleaned, u"modelName"_s), Value(u"Qwen3.5 2B"_s));
    // The token numbers vary from run to run, speed above all, so only their types are checked.
    EXPECT_TRUE(valueAt(cleaned, u"totalTokens"_s).isInt());
    EXPECT_TRUE(valueAt(cleaned, u"tokensPerSecond"_s).isReal());

    // The same rule as for transcription: the model named in the request has to be the one
    // selected now.
    EXPECT_EQ(invoke(u"localModelCleanup"_s, {{u"transcript"_s, u"x"_s}, {u"modelId"_s, u"apple-foundation"_s}}),
              (ValueMap{{u"success"_s, false},
                        {u"error"_s, u"Bad state: The selected local model changed during cleanup."_s}}));
}

// ---- captures from the window and the history

TEST_F(AppControllerTest, ToggleCaptureStartsStopsOrAsksForPermissions) {
    // Start-up sees a denied microphone, while the fixture still answers a later status request
    // with everything granted.
    host.answer(u"bootstrap"_s, Value(ValueMap{{u"microphone"_s, u"denied"_s}}));
    AppController &app = start();
    await(app.toggleCapture(CaptureKind::note));
    EXPECT_EQ(app.section(), AppSection::settings);
    EXPECT_EQ(app.statusMessage(), u"No microphone was found. Connect one, or choose it as the input in the sound "
                                   u"settings."_s);
    EXPECT_TRUE(host.callsOf(u"toggleRecording"_s).isEmpty());

    // Reads the granted state, so the same toggle that was refused above now goes through.
    await(app.refreshPermissions());
    await(app.toggleCapture(CaptureKind::note));
    ASSERT_EQ(host.callsOf(u"toggleRecording"_s).size(), 1);
    EXPECT_EQ(host.callsOf(u"toggleRecording"_s).first().arguments, Value(ValueMap{{u"mode"_s, u"note"_s}}));
    // The call before the toggle is a configure, so the host records with the current settings.
    EXPECT_EQ(host.calls().at(host.calls().size() - 2).method.toStdString(), "configure");

    // While recording only the stop goes out, even with permissions revoked.
    send({{{u"phase"_s, u"recording"_s}, {u"recordingActive"_s, true}}});
    host.answer(u"permissionStatus"_s, Value(ValueMap{{u"microphone"_s, u"denied"_s}}));
    await(app.refreshPermissions());
    // Counting all calls shows that stopping sends neither a configure nor a question about
    // permissions. A recording must always be possible to stop, whatever was revoked in the
    // meantime.
    const qsizetype calls = host.calls().size();
    await(app.toggleCapture(CaptureKind::dictation));
    ASSERT_EQ(host.calls().size(), calls + 1);
    EXPECT_EQ(host.calls().last().method, u"stopRecording"_s);
}

// The entries go in any case; the files go only where that is allowed and possible. The real
// recording is deleted. The file outside the recordings folder is left alone, and a folder bearing
// a recording's name can't be deleted as a file. The message names both, so the user knows what
// remains on disk.
TEST_F(AppControllerTest, ClearingDeletesWhatItCanAndSaysWhatItLeft) {
    AppController &app = start();
    const QString outside = directory.filePath(u"elsewhere/precious.wav"_s);
    const QString folderInPlace = support() + u"/Recordings/voice-folder.wav"_s;
    const QString recording = support() + u"/Recordings/voice-1.wav"_s;
    writeBytes(outside, "RIFF");
    writeBytes(recording, "RIFF");
    QDir().mkpath(folderInPlace);
    // Recordings are kept by default, so all three paths are still in the history when it is
    // cleared.
    send({{{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"one"_s}, {u"audioPath"_s, outside}},
          {{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"two"_s}, {u"audioPath"_s, folderInPlace}},
          {{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"three"_s}, {u"audioPath"_s, recording}}});
    const int before = notifications;
    await(app.clearHistory());
    EXPECT_TRUE(app.entries().isEmpty());
    EXPECT_GT(notifications, before);
    EXPECT_FALSE(QFile::exists(recording));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(app.statusMessage().contains(outside)) << app.statusMessage().toStdString();
    EXPECT_TRUE(app.statusMessage().contains(folderInPlace)) << app.statusMessage().toStdString();
}

// Entries are listed newest first, so the first one is the capture named two, with the second
// file. That is the one played and then deleted; clearing takes care of the other.
TEST_F(AppControllerTest, DeletingAndClearingRemoveRowsAndAudio) {
    AppController &app = start();
    const QString first = support() + u"/Recordings/first.wav"_s;
    const QString second = support() + u"/Recordings/second.wav"_s;
    writeBytes(first, "RIFF");
    writeBytes(second, "RIFF");
    send({{{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"one"_s}, {u"audioPath"_s, first}},
          {{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"two"_s}, {u"audioPath"_s, second}}});
    await(app.playAudio(app.entries().first()));
    EXPECT_EQ(host.callsOf(u"playAudio"_s).first().arguments, Value(ValueMap{{u"path"_s, second}}));

    await(app.deleteEntry(app.entries().first()));
    EXPECT_EQ(app.entries().size(), 1);
    EXPECT_FALSE(QFile::exists(second));
    await(app.clearHistory());
    EXPECT_TRUE(app.entries().isEmpty());
    EXPECT_FALSE(QFile::exists(first));
    // Playing, deleting and clearing together send exactly one stop to the host.
    EXPECT_EQ(host.callsOf(u"stopAudio"_s).size(), 1);
}

// ---- permissions and the host's window

TEST_F(AppControllerTest, PermissionsAreRequestedReadAgainAndNeverTwiceAtOnce) {
    // Start-up gets an undecided microphone, so there is something to ask for.
    host.answer(u"bootstrap"_s, Value(ValueMap{{u"microphone"_s, u"notDetermined"_s}}));
    AppController &app = start();
    ASSERT_FALSE(app.onboardingComplete());

    // A request: the system's prompt, a moment for it to settle, the new state, the window forward.
    const qsizetype before = host.calls().size();
    host.answer(u"requestPermission"_s, Value(true));
    host.answer(u"permissionStatus"_s, Value(grantedPermissions()));
    await(app.requestPermission(u"microphone"_s));
    QStringList sequence;
    for (qsizetype i = before; i < host.calls().size(); ++i) sequence << host.calls()[i].method;
    EXPECT_EQ(sequence, QStringList({u"requestPermission"_s, u"permissionStatus"_s, u"showWindow"_s, u"showWindow"_s}));
    EXPECT_EQ(host.callsOf(u"requestPermission"_s).last().arguments, Value(ValueMap{{u"type"_s, u"microphone"_s}}));
    EXPECT_TRUE(app.permissions().microphoneReady());

    // A second refresh while one is under way asks the host nothing more.
    host.hold(u"permissionStatus"_s);
    // The host holds its reply, so this refresh stays open. If the next one asked the host too,
    // awaiting it would not return; it has to come back at once.
    QCoro::Task<> running = app.refreshPermissions();
    await(app.refreshPermissions());
    EXPECT_TRUE(app.refreshingPermissions());
    host.release(u"permissionStatus"_s);
    await(std::move(running));
    EXPECT_FALSE(app.refreshingPermissions());
    // One status request comes from the permission request above and one from the held refresh.
    // The refresh made in between adds none.
    EXPECT_EQ(host.callsOf(u"permissionStatus"_s).size(), 2);

    // A capture that lacks a permission shows the settings and reads the permissions again.
    send({{{u"phase"_s, u"permissionRequired"_s}, {u"recordingActive"_s, false},
           {u"message"_s, u"Microphone access is off."_s}}});
    EXPECT_EQ(app.section(), AppSection::settings);
    EXPECT_EQ(app.statusMessage(), u"Microphone access is off."_s);
    EXPECT_EQ(host.callsOf(u"permissionStatus"_s).size(), 3);

    await(app.revealModelsDirectory());
    EXPECT_EQ(host.callsOf(u"revealPath"_s).last().arguments,
              Value(ValueMap{{u"path"_s, app.modelManager().modelsDirectory()}}));
}

// The accelerator is of use only together with the Whisper model, so downloading it alone is
// refused with a message that names what is missing.
TEST_F(AppControllerTest, TheAcceleratorNeedsItsModelAndItsRemovalReloadsTheModel) {
    AppController &app = start();
    EXPECT_EQ(failureOf(app.downloadModel(kWhisperEncoderModelId)),
              u"Bad state: Download Whisper Large-v3-Turbo Q5 before its Core ML accelerator."_s);

    // The controller started before the model was copied, so it is replaced by a new one that
    // finds the file. The reference from the first start must not be used after the reset.
    install(kWhisper);
    controller.reset();
    AppController &restarted = start();
    await(restarted.activateTranscriptionModel(kWhisper));
    ASSERT_TRUE(restarted.transcriptionEngineLoaded());
    std::optional<QString> activating;
    // The id is set only for the duration of the reload and is empty again when removeModel
    // returns, so it has to be caught in passing from the change signal.
    QObject::connect(&restarted, &AppController::changed, &restarted, [&] {
        if (restarted.activatingModelId()) activating = restarted.activatingModelId();
    });
    await(restarted.removeModel(kWhisperEncoderModelId));
    EXPECT_EQ(activating, kWhisperEncoderModelId) << "the model was reloaded without its accelerator";
    EXPECT_TRUE(restarted.transcriptionEngineLoaded());
    EXPECT_EQ(restarted.activatingModelId(), std::nullopt);
}

}  // namespace
