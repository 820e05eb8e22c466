#pragma once

#include "core/AppSection.h"
#include "core/AppSettings.h"
#include "core/CaptureKind.h"
#include "core/CleanupStyle.h"
#include "core/HistoryEntry.h"
#include "core/HistorySearch.h"
#include "core/LocalModelCatalog.h"
#include "core/ManagedLocalModel.h"
#include "core/NativeCaptureEvent.h"
#include "core/PermissionSnapshot.h"
#include "core/Value.h"
#include "services/AppConfig.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <set>

namespace quillory {

class BinaryMessenger;
class Completion;
class DownloadManager;
class HistoryStore;
class LlamaLocalCleanupEngine;
class ModelManager;
class NativeBridge;
class ParakeetTranscriptionEngine;
class PreferencesStore;
class TranscriptionEngine;
class WhisperTranscriptionEngine;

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
};

// The one object behind the library's user interface: owns the bridge, the stores,
// the model manager, the download queue and the engines; loads everything at
// start-up, keeps the state the screens show, performs every user action, follows
// the host's captures, and releases everything in order at termination. Emits
// changed() after every change, never after dispose().
class AppController : public QObject {
    Q_OBJECT

public:
    AppController(BinaryMessenger *messenger, AppControllerOptions options, QObject *parent = nullptr);
    ~AppController() override;

    // State the screens show.
    bool isInitialized() const { return m_isInitialized; }
    std::optional<QString> initializationError() const { return m_initializationError; }
    const AppConfig &config() const { return m_config; }
    const AppSettings &settings() const { return m_settings; }
    const QList<CleanupStyle> &styles() const { return m_styles; }
    const QList<HistoryEntry> &entries() const { return m_entries; }
    const PermissionSnapshot &permissions() const { return m_permissions; }
    bool onboardingComplete() const { return m_onboardingComplete; }
    AppSection section() const { return m_section; }
    QString searchQuery() const { return m_searchQuery; }
    QString phase() const { return m_phase; }
    std::optional<bool> recordingActive() const { return m_recordingActive; }
    bool heldShortcut() const { return m_heldShortcut; }
    std::optional<CaptureKind> activeCaptureKind() const { return m_activeCaptureKind; }
    QString liveTranscript() const { return m_liveTranscript; }
    QString statusMessage() const { return m_statusMessage; }
    std::optional<QString> activatingModelId() const { return m_activatingModelId; }
    bool refreshingPermissions() const { return m_refreshingPermissions; }
    bool terminating() const { return m_terminating; }
    bool transcriptionEngineLoaded() const { return m_transcriptionEngineLoaded; }

    // Derived values.
    CleanupStyle selectedStyle() const;
    std::optional<LocalModelDescriptor> selectedLocalModel() const;
    QString selectedCleanupModelName() const;
    std::optional<LocalModelDescriptor> selectedTranscriptionModel() const;
    bool cleanupDisabled() const;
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
    QCoro::Task<> refreshPermissions();

    // Captures and history.
    QCoro::Task<> toggleCapture(CaptureKind kind);
    QCoro::Task<> playAudio(HistoryEntry entry);
    QCoro::Task<> deleteEntry(HistoryEntry entry);
    QCoro::Task<> clearHistory();

    ModelManager &modelManager() const { return *m_models; }
    DownloadManager &downloadManager() const { return *m_downloads; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    void notifyUnlessTerminating();
    std::optional<LocalModelDescriptor> catalogEntry(const QString &id) const;
    bool isInstalled(const QString &id) const;
    TranscriptionEngine *transcriptionEngineFor(const QString &modelId) const;
    void markEngineUsed(TranscriptionEngine *engine);

    QCoro::Task<> runInitialization();
    void entriesChanged();
    QCoro::Task<> indexEntriesInBackground();
    void normalizeStoredSettings(bool *mustSave);
    QCoro::Task<> syncNativeConfiguration();
    QCoro::Task<> preloadSelectedModels();
    QCoro::Task<> preloadSelectedCleanupModel();
    QCoro::Task<> preloadSelectedTranscriptionModel();
    QCoro::Task<> saveAndSync(AppSettings settings);
    // Runs one model change with `activatingId` marked busy, notifying before and after.
    using Step = QCoro::Task<> (AppController::*)(QString);
    QCoro::Task<> whileActivating(QString activatingId, Step step, QString argument);
    QCoro::Task<> switchCleanupModel(QString id);
    QCoro::Task<> switchTranscriptionModel(QString id);
    QCoro::Task<> reloadSelectedTranscriptionModel(QString acceleratorId);
    QCoro::Task<> reloadTranscriptionEngine(QString modelId);
    QCoro::Task<> shutDown();
    void startDetached(QCoro::Task<> task, const char *what);

    // Capture intake.
    void enqueueNativeEvent(const NativeCaptureEvent &event);
    QCoro::Task<> drainNativeEvents();
    QCoro::Task<> handleNativeEvent(NativeCaptureEvent event);
    QCoro::Task<> storeCompletedCapture(NativeCaptureEvent event);
    void schedulePhaseFallback();
    QString newEntryId(const DateTime &createdAt);
    QCoro::Task<ValueMap> handleLocalTranscription(ValueMap arguments);
    QCoro::Task<ValueMap> handleLocalCleanup(ValueMap arguments);

    AppControllerOptions m_options;
    std::unique_ptr<NativeBridge> m_bridge;
    std::unique_ptr<HistoryStore> m_history;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<ModelManager> m_models;
    std::unique_ptr<LlamaLocalCleanupEngine> m_cleanupEngine;
    std::unique_ptr<WhisperTranscriptionEngine> m_whisperEngine;
    std::unique_ptr<ParakeetTranscriptionEngine> m_parakeetEngine;
    std::unique_ptr<DownloadManager> m_downloads;

    bool m_isInitialized = false;
    std::optional<QString> m_initializationError;
    AppConfig m_config;
    AppSettings m_settings;
    QList<CleanupStyle> m_styles;
    QList<HistoryEntry> m_entries;
    mutable std::optional<HistorySearchIndex> m_searchIndex;  // over m_entries; rebuilt after a change
    quint64 m_entriesGeneration = 0;
    PermissionSnapshot m_permissions = PermissionSnapshot::initial();
    bool m_onboardingComplete = false;
    AppSection m_section = AppSection::library;
    QString m_searchQuery;
    QString m_phase = QStringLiteral("idle");
    std::optional<bool> m_recordingActive;
    bool m_heldShortcut = false;
    std::optional<CaptureKind> m_activeCaptureKind;
    QString m_liveTranscript;
    QString m_statusMessage;
    std::optional<QString> m_activatingModelId;
    bool m_refreshingPermissions = false;
    bool m_terminating = false;
    std::shared_ptr<Completion> m_terminationResult;
    bool m_transcriptionEngineLoaded = false;
    bool m_localTranscriptionUsed = false;
    std::set<TranscriptionEngine *> m_usedTranscriptionEngines;
    std::deque<NativeCaptureEvent> m_pendingEvents;
    std::shared_ptr<Completion> m_eventChain;  // present while events are being handled
    quint64 m_phaseGeneration = 0;
    bool m_disposed = false;
};

}  // namespace quillory
