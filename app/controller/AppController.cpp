#include "AppController.h"

#include "quillory/AppPaths.h"
#include "quillory/Background.h"
#include "quillory/PrivateFiles.h"
#include "base/Completion.h"
#include "base/Tasks.h"
#include "bridge/NativeBridge.h"
#include "channel/Errors.h"
#include "controller/LocalEngines.h"
#include "history/HistorySearch.h"
#include "history/HistoryStore.h"
#include "models/DownloadManager.h"
#include "models/JsonFileDownloadQueueStore.h"
#include "models/ModelManager.h"
#include "preferences/PreferencesStore.h"
#include "styles/CleanupPrompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcController, "quillory.controller", QtInfoMsg)

namespace quillory {

namespace {

const QString kSystemSpeech = protocol::id::systemSpeechModel;

QCoro::Task<std::optional<qint64>> hostAvailableStorage(NativeBridge *bridge, QString path) {
    co_return co_await bridge->availableStorage(std::move(path));
}

QCoro::Task<> hostDownloadParakeet(NativeBridge *bridge, QString directory, ModelManager::ProgressCallback progress) {
    co_await bridge->downloadParakeetModel(std::move(directory), std::move(progress));
}

QCoro::Task<bool> hostParakeetInstalled(NativeBridge *bridge, QString directory) {
    co_return co_await bridge->isParakeetModelInstalled(std::move(directory));
}

QCoro::Task<> hostCancelParakeetDownload(NativeBridge *bridge) { co_await bridge->cancelParakeetModelDownload(); }

// The model store's platform operations, answered by the program over the channel.
ModelHostOperations hostOperationsThrough(NativeBridge *bridge) {
    return {
        .availableStorage = [bridge](QString path) { return hostAvailableStorage(bridge, std::move(path)); },
        .downloadExternal =
            [bridge](QString, QString directory, ModelManager::ProgressCallback progress) {
                return hostDownloadParakeet(bridge, std::move(directory), std::move(progress));
            },
        .isExternalInstalled = [bridge](QString,
                                        QString directory) { return hostParakeetInstalled(bridge, std::move(directory)); },
        .cancelExternalDownload = [bridge](QString) { return hostCancelParakeetDownload(bridge); },
    };
}

}  // namespace

AppController::AppController(BinaryMessenger *messenger, AppControllerOptions options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_bridge(std::make_shared<NativeBridge>(messenger)),
      m_history(std::make_shared<HistoryStore>(HistoryStore::databasePathIn(m_options.supportDirectory))),
      m_preferences(std::make_shared<PreferencesStore>(m_options.preferencesFile, kSystemSpeech)),
      m_models(std::make_shared<ModelManager>(m_options.supportDirectory, m_options.catalog,
                                              hostOperationsThrough(m_bridge.get()))),
      m_engines(std::make_shared<LocalEngines>(m_options.llamaServerPath, m_bridge.get())),
      m_styles(builtInCleanupStyles()) {
    ModelManager *models = m_models.get();
    CaptureIntake::Owner &intakeOwner = *this;
    m_capture = std::make_shared<CaptureIntake>(intakeOwner, *m_history, m_options.phaseFallbackDelay);
    m_downloads = std::make_shared<DownloadManager>(
        *m_models, std::make_unique<JsonFileDownloadQueueStore>(
                       [models] { return models->layout().queueFile(); }));
    ModelSelection::Owner &selectionOwner = *this;
    m_selection = std::make_unique<ModelSelection>(selectionOwner, *m_models, *m_engines, *m_downloads);

    connect(m_models.get(), &ModelManager::changed, this, &AppController::notifyUnlessTerminating);
    connect(m_downloads.get(), &DownloadManager::changed, this, &AppController::notifyUnlessTerminating);
    m_bridge->setLocalCleanupHandler(
        [this](protocol::LocalCleanupRequest request) { return handleLocalCleanup(std::move(request)); });
    m_bridge->setLocalTranscriptionHandler(
        [this](protocol::LocalTranscriptionRequest request) { return handleLocalTranscription(std::move(request)); });
    m_bridge->setTerminationHandler([this] { return prepareForTermination(); });
}

// Everything the controller owns, in the order it is released: the bridge last,
// because the model store and the engines reach the program through it.
struct AppController::Parts {
    std::shared_ptr<NativeBridge> bridge;
    std::shared_ptr<HistoryStore> history;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<ModelManager> models;
    std::shared_ptr<LocalEngines> engines;
    std::shared_ptr<DownloadManager> downloads;
    std::shared_ptr<CaptureIntake> capture;
};

AppController::Parts AppController::parts() const {
    return {m_bridge, m_history, m_preferences, m_models, m_engines, m_downloads, m_capture};
}

AppController::~AppController() {
    // Work still under way finishes on the parts, never on this object.
    m_capture->ownerGone(m_settings, selectedStyle());
    if (!m_terminationResult) {
        beginTermination();
        runDetached(shutDown(parts(), m_settings.transcriptionModelId, m_startup), u"Shutdown failed:"_s, lcController);
    }
}

// ---- observation

void AppController::notify() {
    if (!m_disposed) Q_EMIT changed();
}

void AppController::notifyUnlessTerminating() {
    if (!m_terminating) notify();
}

void AppController::startDetached(QCoro::Task<> task, const char *what) {
    runDetached(std::move(task), QString::fromUtf8(what), lcController);
}

std::optional<QString> AppController::modelsDirectoryPath() const { return m_models->modelsDirectoryPath(); }

bool AppController::transcriptionEngineLoaded() const { return m_engines->transcriptionLoaded(); }

void AppController::captureStored(HistoryEntry entry) {
    m_entries.prepend(std::move(entry));
    entriesChanged();
}

// ---- derived values

CleanupStyle AppController::selectedStyle() const {
    for (const CleanupStyle &style : m_styles) {
        if (style.id == m_settings.selectedStyleId) return style;
    }
    return *findBuiltInCleanupStyle(u"none"_s);
}

std::optional<LocalModelDescriptor> AppController::selectedLocalModel() const { return m_selection->cleanupModel(); }

QString AppController::selectedCleanupModelName() const { return m_selection->cleanupModelName(); }

std::optional<LocalModelDescriptor> AppController::selectedTranscriptionModel() const {
    return m_selection->transcriptionModel();
}

bool AppController::cleanupDisabled() const { return m_settings.selectedStyleId == u"none"; }

bool AppController::cleansCaptures() const { return !cleanupDisabled() && selectedLocalModel().has_value(); }

CleanupStyle AppController::styleForCaptures() const {
    return cleansCaptures() ? selectedStyle() : *findBuiltInCleanupStyle(protocol::id::noCleanupStyle);
}

bool AppController::isBusy() const { return m_capture->isBusy(); }

bool AppController::isRecording() const { return m_capture->isRecording(); }

bool AppController::capturePermissionsReady() const {
    if (!m_permissions.microphoneReady()) return false;
    return m_settings.transcriptionModelId != kSystemSpeech || m_permissions.speechReady();
}

std::chrono::milliseconds AppController::totalAudio() const {
    qint64 total = 0;
    for (const HistoryEntry &entry : m_entries) total += entry.durationMs;
    return std::chrono::milliseconds(total);
}

AppControllerOptions AppControllerOptions::forUser() {
    return {
        .supportDirectory = AppPaths::supportDirectory(),
        .preferencesFile = AppPaths::preferencesFile(),
        .llamaServerPath = AppPaths::llamaServerProgram(),
    };
}

namespace {

qint64 wordsIn(const QList<HistoryEntry> &entries) {
    qint64 total = 0;
    for (const HistoryEntry &entry : entries) total += entry.wordCount();
    return total;
}

}  // namespace

qint64 AppController::totalWords() const {
    if (!m_totalWords) m_totalWords = wordsIn(m_entries);
    return *m_totalWords;
}

HistorySelection AppController::entriesFor(std::optional<CaptureKind> kind) const {
    // Without a query no index is needed: the first screen does not wait for one.
    if (!m_searchIndex && m_searchQuery.trimmed().isEmpty()) return HistorySearchIndex::all(m_entries, kind);
    if (!m_searchIndex) m_searchIndex = HistorySearchIndex(m_entries);
    return m_searchIndex->search(m_entries, kind, m_searchQuery);
}

void AppController::entriesChanged() {
    m_searchIndex.reset();
    m_totalWords.reset();
    ++m_entriesGeneration;
}

QCoro::Task<> AppController::indexEntriesInBackground() {
    // Lower-casing a long history and counting its words take a moment; the
    // first screen and the first search should not wait for them.
    QPointer<AppController> self(this);
    const quint64 generation = m_entriesGeneration;
    auto work = [entries = m_entries] { return std::pair(HistorySearchIndex(entries), wordsIn(entries)); };
    auto [index, words] = co_await runInBackground(QThreadPool::globalInstance(), std::move(work));
    if (!self || generation != m_entriesGeneration) co_return;
    if (!m_searchIndex) m_searchIndex = std::move(index);
    if (!m_totalWords) m_totalWords = words;
}

QList<ManagedLocalModel> AppController::cleanupModels() const { return m_selection->modelsFor(ModelPurpose::cleanup); }

QList<ManagedLocalModel> AppController::transcriptionModels() const {
    return m_selection->modelsFor(ModelPurpose::transcription);
}

QList<ManagedLocalModel> AppController::transcriptionAccelerators() const {
    return m_selection->modelsFor(ModelPurpose::transcriptionAcceleration);
}

// ---- start-up

QCoro::Task<> AppController::initialize() {
    QPointer<AppController> self(this);
    // Shutdown waits for it, so that nothing start-up began runs on released parts.
    const auto startup = std::make_shared<Completion>();
    m_startup = startup;
    try {
        co_await runInitialization();
    } catch (const std::exception &) {
        const QString failure = describeException(std::current_exception());
        qCWarning(lcController).noquote() << u"Quillory initialization failed: "_s + failure;
        if (self) m_initializationError = failure;
    }
    startup->finish();
    if (!self) co_return;
    m_isInitialized = true;
    notify();
}

namespace {

// What an older Quillory, or a wider umask, left open to others becomes the
// user's alone: the two folders, the history with SQLite's files, the
// recordings, the models with the download queue, the preferences and their
// backups. The paths that kept their access.
QStringList restrictOwnFiles(const QString &supportDirectory, const QString &preferencesFile) {
    QStringList kept;
    const auto restrict = [&kept](const QString &path) {
        if (!PrivateFiles::restrict(path)) kept << path;
    };
    restrict(supportDirectory);
    const QString database = HistoryStore::databasePathIn(supportDirectory);
    for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s, u"-journal"_s}) restrict(database + suffix);
    kept << PrivateFiles::restrictTree(supportDirectory + u"/Recordings"_s);
    kept << PrivateFiles::restrictTree(supportDirectory + u"/Models"_s);
    const QFileInfo preferences(preferencesFile);
    const QDir configuration = preferences.absoluteDir();
    restrict(configuration.path());
    const QStringList names = configuration.entryList({preferences.fileName() + u'*', u"custom-styles-backup-*"_s},
                                                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) restrict(configuration.filePath(name));
    return kept;
}

}  // namespace

QCoro::Task<> AppController::runInitialization() {
    QPointer<AppController> self(this);
    auto restrict = [support = m_options.supportDirectory, preferences = m_options.preferencesFile] {
        return restrictOwnFiles(support, preferences);
    };
    const QStringList open = co_await runInBackground(QThreadPool::globalInstance(), std::move(restrict));
    if (!self) co_return;
    for (const QString &path : open) qCWarning(lcController).noquote() << u"Other users can still read "_s + path;
    m_config = AppConfig::load(m_options.configAsset);
    m_preferences->setDefaultTranscriptionModelId(m_config.defaultModelId);

    co_await awaitBoth(m_history->initialize(), m_models->initialize());
    if (!self) co_return;
    co_await m_downloads->initialize();
    if (!self) co_return;

    auto entries = m_history->loadEntries();
    auto settings = m_preferences->loadSettings();
    auto styles = m_preferences->loadStyles();
    auto onboarding = m_preferences->onboardingComplete();
    std::exception_ptr failure;
    LoadedHistory loadedHistory;
    AppSettings loadedSettings;
    QList<CleanupStyle> loadedStyles;
    bool loadedOnboarding = false;
    co_await collect(std::move(entries), &loadedHistory, &failure);
    co_await collect(std::move(settings), &loadedSettings, &failure);
    co_await collect(std::move(styles), &loadedStyles, &failure);
    co_await collect(std::move(onboarding), &loadedOnboarding, &failure);
    if (failure) std::rethrow_exception(failure);
    if (!self) co_return;
    m_entries = std::move(loadedHistory.entries);
    if (!loadedHistory.damagedIds.isEmpty()) {
        m_capture->setStatusMessage(
            u"%1 damaged history entries could not be read and are not shown."_s.arg(loadedHistory.damagedIds.size()));
    }
    entriesChanged();
    startDetached(indexEntriesInBackground(), "Indexing the history failed:");
    m_settings = loadedSettings;
    m_styles = loadedStyles;
    m_onboardingComplete = loadedOnboarding;

    bool mustSave = false;
    normalizeStoredSettings(&mustSave);
    if (mustSave) co_await m_preferences->saveSettings(m_settings);
    if (!self) co_return;

    connect(m_bridge.get(), &NativeBridge::nativeEvent, m_capture.get(), &CaptureIntake::enqueue);
    // Nothing here is granted by a dialog, so the permissions are ready at
    // almost every start: only the stored flag says the onboarding was seen.
    m_permissions = co_await m_bridge->bootstrap();
    if (!self) co_return;
    co_await syncNativeConfiguration();
    if (!self) co_return;
    startDetached(m_selection->preloadSelected(), "Preloading failed:");
}

void AppController::normalizeStoredSettings(bool *mustSave) {
    AppSettings &settings = m_settings;
    const bool styleExists = std::any_of(m_styles.cbegin(), m_styles.cend(),
                                         [&](const CleanupStyle &style) { return style.id == settings.selectedStyleId; });
    if (!styleExists) settings.selectedStyleId = u"clear"_s;  // in memory only
    if (m_selection->repair(settings)) *mustSave = true;
}

QCoro::Task<> AppController::syncNativeConfiguration() {
    co_await m_bridge->configure(styleForCaptures(), m_settings, selectedCleanupModelName());
}

// ---- settings and styles

QCoro::Task<> AppController::saveAndSync(AppSettings settings) {
    QPointer<AppController> self(this);
    m_settings = settings;
    co_await m_preferences->saveSettings(settings);
    if (!self) co_return;
    co_await syncNativeConfiguration();
}

QCoro::Task<> AppController::updateSettings(AppSettings settings) {
    QPointer<AppController> self(this);
    co_await saveAndSync(std::move(settings));
    if (self) notify();
}

QCoro::Task<> AppController::selectStyle(QString id) {
    const bool exists =
        std::any_of(m_styles.cbegin(), m_styles.cend(), [&](const CleanupStyle &style) { return style.id == id; });
    if (!exists) co_return;
    AppSettings settings = m_settings;
    settings.selectedStyleId = id;
    co_await updateSettings(std::move(settings));
}

QCoro::Task<> AppController::disableCleanup() { co_await selectStyle(u"none"_s); }

QCoro::Task<> AppController::saveStyle(CleanupStyle style, bool select) {
    QPointer<AppController> self(this);
    style.isBuiltIn = findBuiltInCleanupStyle(style.id) != nullptr;
    const auto existing = std::find_if(m_styles.begin(), m_styles.end(),
                                       [&](const CleanupStyle &candidate) { return candidate.id == style.id; });
    if (existing != m_styles.end()) {
        *existing = style;
    } else {
        m_styles.append(style);
    }
    co_await m_preferences->saveStyles(m_styles);
    if (!self) co_return;
    if (select || style.id == m_settings.selectedStyleId) {
        co_await selectStyle(style.id);
    } else {
        notify();
    }
}

QCoro::Task<> AppController::deleteStyle(CleanupStyle style) {
    if (findBuiltInCleanupStyle(style.id)) co_return;
    QPointer<AppController> self(this);
    m_styles.removeIf([&](const CleanupStyle &candidate) { return candidate.id == style.id; });
    if (m_settings.selectedStyleId == style.id) {
        m_settings.selectedStyleId = u"clear"_s;
        co_await m_preferences->saveSettings(m_settings);
        if (!self) co_return;
    }
    co_await m_preferences->saveStyles(m_styles);
    if (!self) co_return;
    co_await syncNativeConfiguration();
    if (self) notify();
}

// ---- models

QCoro::Task<> AppController::activateModel(QString id) { co_await m_selection->activateCleanupModel(std::move(id)); }

QCoro::Task<> AppController::activateTranscriptionModel(QString id) {
    co_await m_selection->activateTranscriptionModel(std::move(id));
}

QCoro::Task<> AppController::downloadModel(QString id) { co_await m_selection->download(std::move(id)); }

QCoro::Task<> AppController::cancelModelDownload(QString id) { co_await m_downloads->cancel(std::move(id)); }

QCoro::Task<> AppController::removeModel(QString id) { co_await m_selection->remove(std::move(id)); }

QCoro::Task<> AppController::revealModelsDirectory() {
    co_await m_bridge->revealPath(m_models->modelsDirectory());
}

// ---- window, onboarding, permissions

QCoro::Task<> AppController::quitApp() { co_await m_bridge->quitApp(); }

QCoro::Task<> AppController::finishOnboarding() {
    QPointer<AppController> self(this);
    m_onboardingComplete = true;
    co_await m_preferences->setOnboardingComplete();
    if (self) notify();
}

QCoro::Task<> AppController::checkpointOnboardingCompletion() { co_await m_preferences->setOnboardingComplete(); }

void AppController::setSection(AppSection section) {
    m_section = section;
    notify();
}

void AppController::setSearchQuery(QString text) {
    m_searchQuery = std::move(text);
    notify();
}

QCoro::Task<> AppController::requestPermission(QString type) {
    QPointer<AppController> self(this);
    co_await m_bridge->requestPermission(type);
    // Gives the system a moment to record the answer before it is read back.
    co_await QCoro::sleepFor(m_options.permissionRequestSettle);
    if (!self) co_return;
    co_await refreshPermissions();
    if (!self) co_return;
    if (!m_onboardingComplete) co_await m_bridge->showWindow();
}

QCoro::Task<> AppController::openPermissionSettings(QString type) {
    co_await m_bridge->openPermissionSettings(std::move(type));
}

QCoro::Task<> AppController::refreshPermissions() {
    if (m_refreshingPermissions) co_return;
    QPointer<AppController> self(this);
    m_refreshingPermissions = true;
    try {
        const PermissionSnapshot snapshot = co_await m_bridge->permissionStatus();
        if (!self) co_return;
        const PermissionSnapshot previous = m_permissions;
        m_permissions = snapshot;
        const auto granted = [](PermissionSnapshot::Status before, PermissionSnapshot::Status after) {
            const auto authorized = PermissionSnapshot::Status::authorized;
            return before != authorized && after == authorized;
        };
        if (!m_onboardingComplete && (granted(previous.microphone, snapshot.microphone) ||
                                      granted(previous.speech, snapshot.speech) ||
                                      granted(previous.accessibility, snapshot.accessibility))) {
            co_await m_bridge->showWindow();
            if (!self) co_return;
        }
        notify();
        m_refreshingPermissions = false;
    } catch (const std::exception &) {
        if (self) m_refreshingPermissions = false;
        throw;
    }
}

// ---- shutdown

QCoro::Task<> AppController::prepareForTermination() {
    if (m_terminationResult) {
        const std::shared_ptr<Completion> running = m_terminationResult;
        co_await running->wait();
        co_return;
    }
    beginTermination();
    const auto result = std::make_shared<Completion>();
    m_terminationResult = result;
    std::exception_ptr failure;
    try {
        // Touches nothing of this object after its first suspension: the
        // controller may be destroyed while it runs.
        co_await shutDown(parts(), m_settings.transcriptionModelId, m_startup);
    } catch (...) {
        failure = std::current_exception();
    }
    result->finish(failure);
    if (failure) std::rethrow_exception(failure);
}

void AppController::beginTermination() {
    m_terminating = true;
    disconnect(m_models.get(), nullptr, this, nullptr);
    disconnect(m_downloads.get(), nullptr, this, nullptr);
    m_downloads->dispose();
    m_bridge->clearHandlers();
    // Events already queued are still handled; no new ones are taken.
    disconnect(m_bridge.get(), &NativeBridge::nativeEvent, m_capture.get(), nullptr);
}

QCoro::Task<> AppController::shutDown(Parts parts, QString selectedTranscriptionModelId,
                                      std::shared_ptr<Completion> startup) {
    if (startup && !startup->isDone()) co_await startup->wait();
    co_await parts.capture->drained();
    co_await parts.engines->shutDown(selectedTranscriptionModelId);
    parts.models->dispose();
    co_await parts.history->close();
    parts.bridge->dispose();
}

void AppController::dispose() {
    startDetached(prepareForTermination(), "Shutdown failed:");
    m_disposed = true;
    disconnect(this, &AppController::changed, nullptr, nullptr);
}

}  // namespace quillory
