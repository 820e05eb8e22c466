#pragma once

#include "bridge/NativeCaptureEvent.h"
#include "bridge/PermissionSnapshot.h"
#include "channel/CaptureKind.h"
#include "channel/NativeProtocol.h"
#include "channel/Value.h"
#include "controller/AppSection.h"
#include "controller/CaptureIntake.h"
#include "controller/ModelSelection.h"
#include "history/HistoryEntry.h"
#include "history/HistorySearch.h"
#include "history/HistoryStore.h"
#include "models/LocalModelCatalog.h"
#include "models/ManagedLocalModel.h"
#include "preferences/AppConfig.h"
#include "preferences/AppSettings.h"
#include "styles/CleanupStyle.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quillory {

class BinaryMessenger;
class Completion;
class DownloadManager;
class HistoryStore;
class LocalEngines;
class ModelManager;
class NativeBridge;
class PreferencesStore;

// Where the controller keeps its files and finds its parts.
struct AppControllerOptions {
    QString supportDirectory;  // history database, Models/, Recordings/
    QString preferencesFile;
    QString llamaServerPath;
    QString configAsset = QString::fromLatin1(AppConfig::kAssetPath);
    QList<LocalModelDescriptor> catalog = localModelCatalog();
    // How long "complete" and "noSpeech" stay before the phase falls back to "idle".
    std::chrono::milliseconds phaseFallbackDelay = std::chrono::seconds(4);
    std::chrono::milliseconds permissionRequestSettle = std::chrono::milliseconds(350);

    // The user's own folders and the llama server installed beside the program.
    static AppControllerOptions forUser();
};

// The one object behind the library's user interface: owns the bridge, the stores,
// the model manager, the download queue, the engines (LocalEngines), the
// capture intake (CaptureIntake) and the model selection (ModelSelection);
// loads everything at start-up, keeps the state the screens show, performs
// every user action, answers the program's requests for local work, and
// releases everything in order at termination. Emits changed() after every
// change, never after dispose().
class AppController : public QObject, private CaptureIntake::Owner, private ModelSelection::Owner {
    Q_OBJECT

public:
    AppController(BinaryMessenger *messenger, AppControllerOptions options, QObject *parent = nullptr);
    ~AppController() override;

    // State the screens show.
    bool isInitialized() const { return m_isInitialized; }
    std::optional<QString> initializationError() const { return m_initializationError; }
    const AppConfig &config() const override { return m_config; }
    const AppSettings &settings() const override { return m_settings; }
    const QList<CleanupStyle> &styles() const { return m_styles; }
    const QList<HistoryEntry> &entries() const { return m_entries; }
    const PermissionSnapshot &permissions() const { return m_permissions; }
    bool onboardingComplete() const { return m_onboardingComplete; }
    AppSection section() const { return m_section; }
    QString searchQuery() const { return m_searchQuery; }
    protocol::CapturePhase phase() const { return m_capture->phase(); }
    std::optional<bool> recordingActive() const { return m_capture->recordingActive(); }
    bool heldShortcut() const { return m_capture->heldShortcut(); }
    std::optional<CaptureKind> activeCaptureKind() const { return m_capture->activeCaptureKind(); }
    QString liveTranscript() const { return m_capture->liveTranscript(); }
    QString statusMessage() const { return m_capture->statusMessage(); }
    // Changes whenever the history list changes.
    quint64 entriesGeneration() const { return m_entriesGeneration; }
    std::optional<QString> activatingModelId() const { return m_selection->activatingModelId(); }
    bool refreshingPermissions() const { return m_refreshingPermissions; }
    bool terminating() const override { return m_terminating; }
    bool transcriptionEngineLoaded() const;

    // Derived values.
    CleanupStyle selectedStyle() const override;
    std::optional<LocalModelDescriptor> selectedLocalModel() const;
    // Empty while no cleanup model is selected.
    QString selectedCleanupModelName() const;
    std::optional<LocalModelDescriptor> selectedTranscriptionModel() const;
    bool cleanupDisabled() const;
    // A style other than "none" and an installed cleanup model to apply it.
    bool cleansCaptures() const;
    // The style captures get: the selected one while cleansCaptures(), else "none".
    CleanupStyle styleForCaptures() const;
    bool isBusy() const;
    bool isRecording() const;
    bool capturePermissionsReady() const;
    std::chrono::milliseconds totalAudio() const;
    qint64 totalWords() const;
    HistorySelection entriesFor(std::optional<CaptureKind> kind) const;
    QList<ManagedLocalModel> cleanupModels() const;
    QList<ManagedLocalModel> transcriptionModels() const;
    QList<ManagedLocalModel> transcriptionAccelerators() const;

    // Start-up and shutdown.
    QCoro::Task<> initialize();
    // Every call after the first waits for the first one's shutdown.
    QCoro::Task<> prepareForTermination();
    void dispose();

    // Settings and styles.
    QCoro::Task<> updateSettings(AppSettings settings);
    QCoro::Task<> selectStyle(QString id);
    QCoro::Task<> disableCleanup();
    QCoro::Task<> saveStyle(CleanupStyle style, bool select);
    QCoro::Task<> deleteStyle(CleanupStyle style);

    // Models.
    QCoro::Task<> activateModel(QString id);
    QCoro::Task<> activateTranscriptionModel(QString id);
    QCoro::Task<> downloadModel(QString id);
    QCoro::Task<> cancelModelDownload(QString id);
    QCoro::Task<> removeModel(QString id);
    QCoro::Task<> revealModelsDirectory();

    // Window, onboarding and permissions.
    QCoro::Task<> quitApp();
    QCoro::Task<> finishOnboarding();
    QCoro::Task<> checkpointOnboardingCompletion();
    void setSection(AppSection section);
    void setSearchQuery(QString text);
    QCoro::Task<> requestPermission(QString type);
    QCoro::Task<> openPermissionSettings(QString type);
    QCoro::Task<> refreshPermissions() override;

    // Captures and history.
    QCoro::Task<> toggleCapture(CaptureKind kind);
    QCoro::Task<> playAudio(HistoryEntry entry);
    QCoro::Task<> deleteEntry(HistoryEntry entry);
    QCoro::Task<> clearHistory();

    ModelManager &modelManager() const { return *m_models; }
    DownloadManager &downloadManager() const { return *m_downloads; }
    // The shortcut editor records shortcuts through the host directly.
    NativeBridge &bridge() const { return *m_bridge; }
    // Absent until the model manager has its directory.
    std::optional<QString> modelsDirectoryPath() const;

Q_SIGNALS:
    void changed();

private:
    void notify();
    void notifyUnlessTerminating();

    // What the capture intake asks of the controller.
    void showSection(AppSection section) override { m_section = section; }
    // Says which recordings a deletion left on disk, and why.
    void reportRecordingsKept(const RecordingsKept &kept);
    void captureStored(HistoryEntry entry) override;
    void captureChanged() override { notifyUnlessTerminating(); }
    // What the model selection asks of the controller.
    void selectionChanged() override { notify(); }

    QCoro::Task<> runInitialization();
    void entriesChanged();
    QCoro::Task<> indexEntriesInBackground();
    void normalizeStoredSettings(bool *mustSave);
    QCoro::Task<> syncNativeConfiguration();
    QCoro::Task<> saveAndSync(AppSettings settings) override;
    void startDetached(QCoro::Task<> task, const char *what);

    // The program's requests for local work: the replies, and the work itself.
    QCoro::Task<protocol::LocalTranscriptionReply> handleLocalTranscription(protocol::LocalTranscriptionRequest request);
    QCoro::Task<protocol::LocalCleanupReply> handleLocalCleanup(protocol::LocalCleanupRequest request);
    QCoro::Task<protocol::LocalTranscriptionReply> transcribeLocally(protocol::LocalTranscriptionRequest request);
    QCoro::Task<protocol::LocalCleanupReply> cleanLocally(protocol::LocalCleanupRequest request);

    AppControllerOptions m_options;
    // The parts are shared with the shutdown, which keeps them alive until it
    // has released them in order, even when the controller is destroyed first.
    struct Parts;
    Parts parts() const;
    static QCoro::Task<> shutDown(Parts parts, QString selectedTranscriptionModelId, std::shared_ptr<Completion> startup);
    void beginTermination();

    std::shared_ptr<NativeBridge> m_bridge;
    std::shared_ptr<HistoryStore> m_history;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<ModelManager> m_models;
    std::shared_ptr<LocalEngines> m_engines;
    std::shared_ptr<DownloadManager> m_downloads;
    std::shared_ptr<CaptureIntake> m_capture;
    std::unique_ptr<ModelSelection> m_selection;
    std::shared_ptr<Completion> m_startup;  // present while initialize() runs

    bool m_isInitialized = false;
    std::optional<QString> m_initializationError;
    AppConfig m_config;
    AppSettings m_settings;
    QList<CleanupStyle> m_styles;
    QList<HistoryEntry> m_entries;
    mutable std::optional<HistorySearchIndex> m_searchIndex;  // over m_entries; rebuilt after a change
    quint64 m_entriesGeneration = 0;
    mutable std::optional<qint64> m_totalWords;  // of m_entries; counted after a change
    PermissionSnapshot m_permissions = PermissionSnapshot::initial();
    bool m_onboardingComplete = false;
    AppSection m_section = AppSection::library;
    QString m_searchQuery;
    bool m_refreshingPermissions = false;
    bool m_terminating = false;
    std::shared_ptr<Completion> m_terminationResult;
    bool m_disposed = false;
};

}  // namespace quillory
