#pragma once

#include "channel/MethodCall.h"
#include "channel/Value.h"
#include "coordinator/CleanedTranscript.h"
#include "coordinator/FoundationModelCleaner.h"
#include "insertion/TextInserter.h"
#include "keys/GlobalHotKeyManager.h"
#include "keys/HotKeyAction.h"
#include "keys/ShortcutCapture.h"
#include "permissions/Permissions.h"
#include "platform/Platform.h"
#include "recording/SpeechRecording.h"
#include "recording/SystemSpeechRecorder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {
class MethodChannel;
}

namespace quillory::host {

class ApplicationShell;
class HostPreferences;
class ParakeetTranscriptionService;

// The program's one controller of captures. It answers every call the library
// makes on the native channel, carries the capture configuration the library
// pushes, runs the recording state machine (permissions, the one-minute limit,
// held shortcuts, Escape), takes a finished recording through transcription,
// cleanup, the optional version choice and insertion, and reports each step to
// the library as a "nativeEvent". Everything runs on the main thread.
class QuilloryCoordinator : public QObject {
    Q_OBJECT

public:
    // What the coordinator works with besides the platform; all must outlive it.
    struct Services {
        ParakeetTranscriptionService &parakeet;
        ApplicationShell &shell;
        HostPreferences &preferences;
    };

    struct Options {
        // Where recordings are written.
        QString recordingsDirectory;
        std::chrono::milliseconds recordingLimit{std::chrono::minutes(1)};
        // How long a dictation's target gets to come to the front before the paste.
        std::chrono::milliseconds activationDeadline{650};
    };

    // Builds the recorder, the permissions, the hot keys, the shortcut capture
    // and the inserter over the platform, which must outlive it; installs
    // itself as the channel's call handler and as the hot keys' listener.
    QuilloryCoordinator(MethodChannel &channel, Platform &platform, Services services, Options options,
                        QObject *parent = nullptr);
    ~QuilloryCoordinator() override;

    // Start if idle, stop if recording, else report that the last capture is still processed.
    void toggle(const QString &mode);
    bool startRecording(const QString &mode, bool heldShortcut);
    void stopRecording(const std::optional<QString> &message = std::nullopt);
    void cancelRecording();
    void handleHotKey(HotKeyAction action);
    void chooseTranscriptVersion(bool useCleaned);
    void cancelTranscriptVersionSelection();
    // Tears the capture state down and asks the library to release everything;
    // `completion` runs with the library's reply (or nothing when the link broke).
    void prepareForTermination(std::function<void()> completion);

    bool isRecording() const { return m_isRecording; }
    bool isProcessing() const { return m_isProcessing; }
    bool recordingActive() const;
    QString dictationShortcutName() const;
    QString noteShortcutName() const;
    ValueMap statusPayload();

    // "850ms" under a second, else seconds with two decimals: "1.23s".
    static QString formatTiming(qint64 milliseconds);

Q_SIGNALS:
    // A recording started (true) or ended in any way (false).
    void recordingStateChanged(bool recording);
    // `configure` put a new pair of shortcuts in force; their display names.
    void shortcutsChanged(const QString &dictation, const QString &note);

private:
    using Clock = std::chrono::steady_clock;
    using VersionHandler = std::function<void(bool useCleaned)>;

    static QCoro::Task<Value> handleWeakly(QPointer<QuilloryCoordinator> self, MethodCall call);
    QCoro::Task<Value> handle(MethodCall call);
    void configure(const ValueMap &arguments);
    QCoro::Task<Value> downloadParakeetModel(QString directory);
    Value availableStorage(const QString &path) const;

    void beginHeldShortcut(quint32 identifier, const QString &mode);
    void scheduleRecordingLimit();
    void cancelRecordingLimit();
    void emitEvent(const QString &phase, const std::optional<QString> &transcript = std::nullopt,
                   const std::optional<QString> &message = std::nullopt, const ValueMap &extra = {});
    // Where the application's window is, for the panels; nothing without one.
    std::optional<QPoint> positionOf(const std::optional<RunningApplication> &application);
    qint64 elapsedMillisecondsSince(Clock::time_point start) const;
    QString transcribingMessage(const QString &modelId) const;

    // The completion pipeline.
    void recordingCompleted(const SystemSpeechRecorder::Outcome &outcome, const QUuid &session, const QString &modelId);
    QCoro::Task<> transcribeAndProcess(SpeechRecording recording, QString modelId);
    QCoro::Task<std::optional<SpeechRecording>> transcribeWithLocalModel(SpeechRecording recording, QString modelId);
    void processCompletedRecording(const SpeechRecording &recording);
    QCoro::Task<> cleanAndFinish(SpeechRecording recording, QString modelId, QString modelName);
    QCoro::Task<CleanedTranscript> cleanWithLocalModel(QString transcript, QString modelId, QString modelName,
                                                       QString styleId, QString styleName);
    void finish(const SpeechRecording &recording, const CleanedTranscript &cleaned);
    struct Delivery;
    QCoro::Task<> insertAndReport(Delivery delivery);
    void report(const Delivery &delivery, bool inserted);

    MethodChannel &m_channel;
    Platform &m_platform;
    Services m_services;
    Options m_options;
    SystemSpeechRecorder m_recorder;
    Permissions m_permissions;
    GlobalHotKeyManager m_hotKeys;
    ShortcutCapture m_shortcutCapture;
    TextInserter m_inserter;
    FoundationModelCleaner m_cleaner;
    bool m_parakeetDownloading = false;
    std::optional<RunningApplication> m_targetApplication;
    QTimer m_recordingLimit;
    VersionHandler m_versionSelectionHandler;
    std::function<void()> m_versionSelectionCancellationHandler;
    bool m_isRecording = false;
    bool m_isProcessing = false;
    std::optional<QUuid> m_activeRecordingSessionId;
    QString m_activeRecordingTranscriptionModelId;
    QString m_activeMode;
    QString m_activeStyleId;
    QString m_activeStyleName;
    QString m_activePrompt;
    bool m_requireOnDeviceSpeech = true;
    bool m_automaticallyPaste = true;
    QString m_activeCleanupModelId;
    QString m_activeCleanupModelName;
    QString m_activeTranscriptionModelId;
    QString m_activeTranscriptionLanguage;
    std::optional<Clock::time_point> m_transcriptionStartedAt;
    qint64 m_transcriptionDurationMs = 0;
    qint64 m_cleanupDurationMs = 0;
    std::optional<quint32> m_activeHeldShortcut;
};

}  // namespace quillory::host
