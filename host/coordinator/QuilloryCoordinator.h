#pragma once

#include "channel/CaptureKind.h"
#include "coordinator/CaptureConfiguration.h"
#include "coordinator/CaptureSession.h"
#include "coordinator/CaptureState.h"
#include "coordinator/CompletionPipeline.h"
#include "coordinator/FoundationModelCleaner.h"
#include "coordinator/HostMethods.h"
#include "coordinator/LibraryClient.h"
#include "insertion/TextInserter.h"
#include "keys/GlobalHotKeyManager.h"
#include "keys/HotKeyAction.h"
#include "keys/ShortcutCapture.h"
#include "permissions/Permissions.h"
#include "platform/Platform.h"
#include "recording/SystemSpeechRecorder.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace quillory {
class MethodChannel;
}

namespace quillory::host {

class ApplicationShell;
class HostPreferences;
class ParakeetTranscriptionService;

// The program's one controller of captures: the recording state machine.
// Started by the hot keys, the tray or the library, it checks the permissions,
// remembers the window in front, starts and stops the recorder with its
// one-minute limit, shows the indicator, handles held shortcuts and Escape,
// and reports each step to the library; a stopped recording goes on through
// the completion pipeline. It builds what it works with over the platform:
// the recorder, the permissions, the hot keys, the shortcut capture, the
// inserter, the library's client and the channel's end (HostMethods), which
// answers the library's calls. Everything runs on the main thread.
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

    // The channel and the platform must outlive the coordinator. It installs
    // its channel end as the channel's call handler and itself as the hot
    // keys' listener.
    QuilloryCoordinator(MethodChannel &channel, Platform &platform, Services services, Options options,
                        QObject *parent = nullptr);
    ~QuilloryCoordinator() override;

    // Start if idle, stop if recording, else report that the last capture is still processed.
    void toggle(CaptureKind kind);
    bool startRecording(CaptureKind kind, bool heldShortcut);
    void stopRecording(const std::optional<QString> &message = std::nullopt);
    void cancelRecording();
    void handleHotKey(HotKeyAction action);
    void chooseTranscriptVersion(bool useCleaned);
    void cancelTranscriptVersionSelection();
    // Takes the settings "configure" carries; a pair of valid shortcuts
    // replaces the hot keys.
    void configure(const protocol::ConfigureArguments &arguments);
    // Tears the capture state down and asks the library to release everything;
    // `completion` runs with the library's reply (or nothing when the link broke).
    void prepareForTermination(std::function<void()> completion);

    bool isRecording() const { return m_state.isRecording; }
    bool isProcessing() const { return m_state.isProcessing; }
    bool recordingActive() const;
    const CaptureConfiguration &configuration() const { return m_configuration; }
    QString dictationShortcutName() const;
    QString noteShortcutName() const;

Q_SIGNALS:
    // A recording started (true) or ended in any way (false).
    void recordingStateChanged(bool recording);
    // `configure` put a new pair of shortcuts in force; their display names.
    void shortcutsChanged(const QString &dictation, const QString &note);

private:
    void beginHeldShortcut(quint32 identifier, CaptureKind kind);
    // Ends the recording of either kind, deletes its audio and reports "idle".
    void discardRecording();
    void recordingCompleted(const SystemSpeechRecorder::Outcome &outcome, const QUuid &sessionId);
    void scheduleRecordingLimit();
    void cancelRecordingLimit();
    std::optional<QPoint> positionOf(const std::optional<RunningApplication> &application);
    // Sends one event, with whether a recording runs.
    void report(protocol::CaptureEvent event);

    Platform &m_platform;
    Services m_services;
    Options m_options;
    CaptureConfiguration m_configuration;
    CaptureState m_state;
    // The recording in progress, from its start until the recorder delivered it.
    std::optional<CaptureSession> m_recording;
    // The held shortcut (dictation or note) that started the recording in progress.
    std::optional<quint32> m_activeHeldShortcut;
    QTimer m_recordingLimit;

    SystemSpeechRecorder m_recorder;
    Permissions m_permissions;
    GlobalHotKeyManager m_hotKeys;
    ShortcutCapture m_shortcutCapture;
    TextInserter m_inserter;
    FoundationModelCleaner m_cleaner;
    LibraryClient m_library;
    CompletionPipeline m_pipeline;
    HostMethods m_methods;
};

}  // namespace quillory::host
