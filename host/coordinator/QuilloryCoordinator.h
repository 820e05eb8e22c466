#pragma once

#include "channel/MethodCall.h"
#include "channel/Value.h"
#include "coordinator/CleanedTranscript.h"
#include "coordinator/FoundationModelCleaner.h"
#include "platform/Workspace.h"
#include "keys/HotKeyAction.h"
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

class QScreen;

namespace quillory {
class MethodChannel;
}

namespace quillory::host {

class ApplicationShell;
class AudioClipPlayer;
class DictationIndicator;
class FileBrowser;
class GlobalHotKeyManager;
class HostPreferences;
class InputSourceLanguages;
class ParakeetTranscriptionService;
class Permissions;
class ShortcutCapture;
class SpeechRecognition;
class TextInserter;
class TranscriptVersionOverlay;

// The program's one controller of captures. It answers every call the library
// makes on the native channel, carries the capture configuration the library
// pushes, runs the recording state machine (permissions, the one-minute limit,
// held shortcuts, Escape), takes a finished recording through transcription,
// cleanup, the optional version choice and insertion, and reports each step to
// the library as a "nativeEvent". Everything runs on the main thread.
class QuilloryCoordinator : public QObject {
    Q_OBJECT

public:
    // The program's facilities the coordinator works with; all must outlive it.
    struct Services {
        SystemSpeechRecorder &recorder;
        Permissions &permissions;
        SpeechRecognition &recognition;
        InputSourceLanguages &inputSources;
        GlobalHotKeyManager &hotKeys;
        ShortcutCapture &shortcutCapture;
        TextInserter &inserter;
        Workspace &workspace;
        ParakeetTranscriptionService &parakeet;
        AudioClipPlayer &player;
        FileBrowser &fileBrowser;
        ApplicationShell &shell;
        HostPreferences &preferences;
    };

    struct Options {
        std::chrono::milliseconds recordingLimit{std::chrono::minutes(1)};
        // How long a dictation's target gets to come to the front before the paste.
        std::chrono::milliseconds activationDeadline{650};
    };

    // Installs itself as the channel's call handler and as the hot keys' listener.
    QuilloryCoordinator(MethodChannel &channel, Services services, Options options, QObject *parent = nullptr);
    QuilloryCoordinator(MethodChannel &channel, Services services, QObject *parent = nullptr)
        : QuilloryCoordinator(channel, services, Options{}, parent) {}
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

    // The panels, for the program's tests and screenshots.
    DictationIndicator &dictationIndicator() { return *m_indicator; }
    TranscriptVersionOverlay &transcriptVersionOverlay() { return *m_overlay; }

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
    QScreen *screenFor(const std::optional<RunningApplication> &application);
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
    Services m_services;
    Options m_options;
    FoundationModelCleaner m_cleaner;
    std::unique_ptr<DictationIndicator> m_indicator;
    std::unique_ptr<TranscriptVersionOverlay> m_overlay;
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
