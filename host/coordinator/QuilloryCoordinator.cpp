#include "coordinator/QuilloryCoordinator.h"

#include "channel/NativeProtocol.h"
#include "channel/Wording.h"

#include <QCoreApplication>

#include <utility>

namespace quillory::host {

using namespace Qt::StringLiterals;
using protocol::CaptureEvent;
using protocol::CapturePhase;
using protocol::PermissionStatus;

namespace {

const QString stillPolishing = u"Quillory is still polishing the previous recording."_s;
const QString dictationCanceled = u"Dictation canceled."_s;
const QString noteCanceled = u"Voice note canceled."_s;

QString transcribingMessage(const QString &modelId) {
    if (modelId == protocol::id::systemSpeechModel) {
        return u"Finishing the %1 transcript…"_s.arg(wording::systemRecognizerName());
    }
    if (modelId == protocol::id::parakeetModel) return u"Preparing audio for Parakeet…"_s;
    return u"Preparing audio for Whisper…"_s;
}

// Runs `completion` once the library has answered the termination request (or cannot).
QCoro::Task<> afterTermination(QCoro::Task<> libraryTerminated, std::function<void()> completion) {
    co_await std::move(libraryTerminated);
    completion();
}

}  // namespace

QuilloryCoordinator::QuilloryCoordinator(MethodChannel &channel, Platform &platform, Services services, Options options,
                                         QObject *parent)
    : QObject(parent),
      m_platform(platform),
      m_services(services),
      m_options(std::move(options)),
      m_recorder(*platform.audioInput, *platform.speechRecognition, *platform.inputSources,
                 m_options.recordingsDirectory),
      m_permissions(*platform.audioInput, *platform.speechRecognition, *platform.accessibility,
                    *platform.settingsPages),
      m_hotKeys(*platform.keyboard),
      m_shortcutCapture(*platform.keyboard, m_hotKeys),
      m_inserter(*platform.workspace, *platform.syntheticKeyboard, *platform.clipboard),
      m_library(channel),
      m_pipeline({
          .library = m_library,
          .state = m_state,
          .configuration = m_configuration,
          .cleaner = m_cleaner,
          .permissions = m_permissions,
          .hotKeys = m_hotKeys,
          .inserter = m_inserter,
          .workspace = *platform.workspace,
          .indicators = *platform.indicators,
          .preferences = services.preferences,
          .activationDeadline = m_options.activationDeadline,
      }),
      m_methods(channel, {
                             .coordinator = *this,
                             .library = m_library,
                             .platform = platform,
                             .permissions = m_permissions,
                             .shortcutCapture = m_shortcutCapture,
                             .cleaner = m_cleaner,
                             .parakeet = services.parakeet,
                             .shell = services.shell,
                         }) {
    m_recordingLimit.setSingleShot(true);
    m_recordingLimit.setInterval(m_options.recordingLimit);
    connect(&m_recordingLimit, &QTimer::timeout, this, [this] {
        const QString modelId = m_recording ? m_recording->configuration.transcriptionModelId
                                            : m_configuration.transcriptionModelId;
        stopRecording(u"The 1-minute recording limit was reached. "_s + transcribingMessage(modelId));
    });
    m_hotKeys.registerListener([self = QPointer(this)](HotKeyAction action) {
        if (self) QMetaObject::invokeMethod(self.data(), [self, action] { if (self) self->handleHotKey(action); }, Qt::QueuedConnection);
    });
}

QuilloryCoordinator::~QuilloryCoordinator() = default;

bool QuilloryCoordinator::recordingActive() const { return m_state.isRecording || m_recorder.hasActiveRecording(); }

void QuilloryCoordinator::toggle(CaptureKind kind) {
    if (recordingActive()) {
        stopRecording();
    } else if (m_state.isProcessing) {
        report({.phase = CapturePhase::processing, .message = stillPolishing});
    } else {
        startRecording(kind, false);
    }
}

void QuilloryCoordinator::handleHotKey(HotKeyAction action) {
    switch (action.identifier) {
    case HotKeyAction::dictation:
    case HotKeyAction::note:
        if (action.isPressed) {
            beginHeldShortcut(action.identifier,
                              action.identifier == HotKeyAction::dictation ? CaptureKind::dictation : CaptureKind::note);
        } else if (m_activeHeldShortcut == action.identifier) {
            m_activeHeldShortcut.reset();
            if (action.isChord) {
                discardRecording();  // the held modifier began a chord (Ctrl+Home): nothing was dictated
            } else {
                stopRecording();
            }
        }
        break;
    case HotKeyAction::escapeWhileRecording:
        if (action.isPressed) cancelRecording();
        break;
    case HotKeyAction::chooseOriginal:
    case HotKeyAction::chooseCleaned:
        if (action.isPressed) chooseTranscriptVersion(action.identifier == HotKeyAction::chooseCleaned);
        break;
    case HotKeyAction::escapeWhileChoosing:
        if (action.isPressed) cancelTranscriptVersionSelection();
        break;
    default:
        break;
    }
}

void QuilloryCoordinator::beginHeldShortcut(quint32 identifier, CaptureKind kind) {
    if (m_shortcutCapture.isCapturing()) return;
    // A held shortcut never stops a recording and never reports "processing".
    if (m_activeHeldShortcut || recordingActive() || m_state.isProcessing) return;
    if (startRecording(kind, true)) m_activeHeldShortcut = identifier;
}

bool QuilloryCoordinator::startRecording(CaptureKind kind, bool heldShortcut) {
    const bool dictation = kind == CaptureKind::dictation;
    const auto refuse = [this](const QString &message) {
        report({.phase = CapturePhase::permissionRequired, .message = message});
        return false;
    };
    if (m_configuration.transcriptionModelId == protocol::id::systemSpeechModel &&
        m_permissions.speechStatus() != PermissionStatus::authorized) {
        return refuse(
            u"%1's English model is missing. Install the Debian package %2, or download Parakeet in Settings."_s.arg(
                wording::systemRecognizerName(), wording::systemRecognizerPackage()));
    }
    if (m_permissions.microphoneStatus() != PermissionStatus::authorized)
        return refuse(u"No microphone was found. Connect one, or choose it as the input in the sound settings."_s);
    if (dictation && m_configuration.automaticallyPaste &&
        m_permissions.accessibilityStatus() != PermissionStatus::authorized) {
        return refuse(u"Typing into other apps needs XTest, which this display does not offer. Turn off automatic "
                      u"insertion in Settings to keep the text on the clipboard."_s);
    }

    const auto frontmost = m_platform.workspace->frontmostApplication();
    CaptureSession session{.kind = kind, .configuration = m_configuration};
    if (dictation && frontmost && frontmost->pid != QCoreApplication::applicationPid()) session.target = frontmost;
    const QUuid sessionId = session.id;
    const QString modelId = session.configuration.transcriptionModelId;
    m_recording = std::move(session);
    m_state.isRecording = true;

    if (dictation) {
        m_platform.indicators->showRecording(positionOf(m_recording->target), u"Listening"_s, u"Esc to cancel"_s);
    } else {
        m_platform.indicators->showRecording(
            positionOf(frontmost), u"Recording note"_s,
            heldShortcut ? u"Release "_s + noteShortcutName() + u" to finish"_s : u"Use Stop to finish"_s);
    }
    Q_EMIT recordingStateChanged(true);
    QString message;
    if (dictation) {
        message = heldShortcut
                      ? u"Listening… Release "_s + dictationShortcutName() + u" to finish or press Esc to cancel."_s
                      : u"Listening… Use the Stop button to finish or press Esc to cancel."_s;
    } else {
        message = heldShortcut ? u"Recording a voice note… Release "_s + noteShortcutName() + u" to finish."_s
                               : u"Recording a voice note… Use the Stop button to finish."_s;
    }
    report({.phase = CapturePhase::recording,
            .transcript = QString(),
            .message = message,
            .mode = kind,
            .heldShortcut = heldShortcut});

    const QPointer<QuilloryCoordinator> self(this);
    auto onPartial = [self, sessionId, kind](const QString &transcript) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, sessionId, kind, transcript] {
                if (!self || !self->m_recording || self->m_recording->id != sessionId || !self->m_state.isRecording)
                    return;
                self->report({.phase = CapturePhase::recording, .transcript = transcript, .mode = kind});
            },
            Qt::QueuedConnection);
    };
    auto onComplete = [self, sessionId](const SystemSpeechRecorder::Outcome &outcome) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(), [self, sessionId, outcome] { if (self) self->recordingCompleted(outcome, sessionId); },
            Qt::QueuedConnection);
    };
    try {
        m_recorder.start(modelId == protocol::id::systemSpeechModel, m_recording->configuration.requireOnDeviceSpeech,
                         m_recording->configuration.transcriptionLanguage, std::move(onPartial), std::move(onComplete));
    } catch (const std::exception &error) {
        cancelRecordingLimit();
        m_recording.reset();
        m_state.isRecording = false;
        m_hotKeys.setRecordingCancellationEnabled(false);
        m_platform.indicators->hideRecording();
        Q_EMIT recordingStateChanged(false);
        report({.phase = CapturePhase::error, .message = QString::fromUtf8(error.what())});
        return false;
    }
    if (dictation) m_hotKeys.setRecordingCancellationEnabled(true);
    scheduleRecordingLimit();
    return true;
}

void QuilloryCoordinator::stopRecording(const std::optional<QString> &message) {
    if (!recordingActive()) return;
    // Asked to stop already; the recorder is finishing.
    if (!m_state.isRecording && m_recorder.hasActiveRecording()) return;
    cancelRecordingLimit();
    m_state.isRecording = false;
    m_state.isProcessing = true;
    m_hotKeys.setRecordingCancellationEnabled(false);
    m_platform.indicators->setRecordingTexts(u"Polishing"_s, u"Please wait"_s);
    Q_EMIT recordingStateChanged(false);
    const QString modelId = m_recording ? m_recording->configuration.transcriptionModelId
                                        : m_configuration.transcriptionModelId;
    report({.phase = CapturePhase::transcribing, .message = message.value_or(transcribingMessage(modelId))});
    if (m_recording) m_recording->timings.transcriptionStartedAt = CaptureTimings::Clock::now();
    m_recorder.stop();
}

void QuilloryCoordinator::cancelRecording() {
    if (!recordingActive() || !m_recording || m_recording->kind != CaptureKind::dictation) return;
    discardRecording();
}

void QuilloryCoordinator::discardRecording() {
    if (!recordingActive() || !m_recording) return;
    const CaptureKind kind = m_recording->kind;
    cancelRecordingLimit();
    m_state.isRecording = false;
    m_state.isProcessing = false;
    m_hotKeys.setRecordingCancellationEnabled(false);
    m_platform.indicators->hideRecording();
    m_recorder.cancel();
    m_recording.reset();
    m_activeHeldShortcut.reset();
    Q_EMIT recordingStateChanged(false);
    report({.phase = CapturePhase::idle,
            .transcript = QString(),
            .message = kind == CaptureKind::dictation ? dictationCanceled : noteCanceled});
}

void QuilloryCoordinator::recordingCompleted(const SystemSpeechRecorder::Outcome &outcome, const QUuid &sessionId) {
    // A cancelled or torn-down recording delivering late.
    if (!m_recording || m_recording->id != sessionId) return;
    CaptureSession session = *std::exchange(m_recording, std::nullopt);
    cancelRecordingLimit();
    const bool wasRecording = m_state.isRecording;
    m_state.isRecording = false;
    m_state.isProcessing = true;
    m_hotKeys.setRecordingCancellationEnabled(false);
    Q_EMIT recordingStateChanged(false);
    if (wasRecording) {
        // The recorder ended by itself, without a stop request.
        m_platform.indicators->setRecordingTexts(u"Polishing"_s, u"Please wait"_s);
        session.timings.transcriptionStartedAt = CaptureTimings::Clock::now();
        report({.phase = CapturePhase::transcribing,
                .message = transcribingMessage(session.configuration.transcriptionModelId)});
    }

    if (const auto *error = std::get_if<SpeechRecorderError>(&outcome)) {
        m_state.isProcessing = false;
        m_platform.indicators->hideRecording();
        report({.phase = CapturePhase::error, .message = QString::fromUtf8(error->what())});
        return;
    }
    m_pipeline.run(std::move(session), std::get<SpeechRecording>(outcome));
}

void QuilloryCoordinator::scheduleRecordingLimit() { m_recordingLimit.start(); }

void QuilloryCoordinator::cancelRecordingLimit() { m_recordingLimit.stop(); }

void QuilloryCoordinator::chooseTranscriptVersion(bool useCleaned) {
    m_pipeline.pick(useCleaned ? VersionChoice::Pick::cleaned : VersionChoice::Pick::original);
}

void QuilloryCoordinator::cancelTranscriptVersionSelection() { m_pipeline.pick(VersionChoice::Pick::cancelled); }

void QuilloryCoordinator::configure(const protocol::ConfigureArguments &arguments) {
    m_configuration.apply(arguments);
    if (!arguments.dictationShortcut || !arguments.noteShortcut) return;
    const auto dictation = ShortcutBinding::tryFromMap(*arguments.dictationShortcut);
    const auto note = ShortcutBinding::tryFromMap(*arguments.noteShortcut);
    if (!dictation || !note) return;
    if (m_hotKeys.updateMainShortcuts(*dictation, *note))
        Q_EMIT shortcutsChanged(dictation->displayName(), note->displayName());
}

void QuilloryCoordinator::prepareForTermination(std::function<void()> completion) {
    m_shortcutCapture.resolve(std::nullopt);
    cancelRecordingLimit();
    m_methods.cancelParakeetDownload();
    m_pipeline.abandon();
    m_hotKeys.setRecordingCancellationEnabled(false);
    m_hotKeys.setVersionSelectionEnabled(false);
    m_platform.indicators->hideRecording();
    m_platform.indicators->hideVersionChooser();
    m_platform.player->stop();
    m_recorder.cancel();
    m_recording.reset();
    m_activeHeldShortcut.reset();
    m_state.isRecording = false;
    m_state.isProcessing = false;
    Q_EMIT recordingStateChanged(false);
    afterTermination(m_library.prepareForTermination(), std::move(completion));
}

QString QuilloryCoordinator::dictationShortcutName() const { return m_hotKeys.dictationShortcut().displayName(); }

QString QuilloryCoordinator::noteShortcutName() const { return m_hotKeys.noteShortcut().displayName(); }

std::optional<QPoint> QuilloryCoordinator::positionOf(const std::optional<RunningApplication> &application) {
    if (!application) return std::nullopt;
    return m_platform.workspace->windowPosition(*application);
}

void QuilloryCoordinator::report(CaptureEvent event) {
    event.recordingActive = m_state.isRecording;
    m_library.report(std::move(event));
}

}  // namespace quillory::host
