#include "coordinator/CompletionPipeline.h"

#include "channel/NativeProtocol.h"
#include "channel/Wording.h"
#include "coordinator/CaptureConfiguration.h"
#include "coordinator/CaptureState.h"
#include "coordinator/FoundationModelCleaner.h"
#include "coordinator/HostPreferences.h"
#include "coordinator/LibraryClient.h"
#include "insertion/TextInserter.h"
#include "keys/GlobalHotKeyManager.h"
#include "permissions/Permissions.h"
#include "platform/CaptureIndicators.h"
#include "platform/Workspace.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>

namespace quillory::host {

using namespace Qt::StringLiterals;
using protocol::CaptureEvent;
using protocol::CapturePhase;
using Clock = CaptureTimings::Clock;
using Pick = VersionChoice::Pick;

namespace {

Q_LOGGING_CATEGORY(lcCapture, "quillory.capture", QtInfoMsg)

QString engineName(const QString &modelId) {
    return modelId == protocol::id::parakeetModel ? u"Parakeet"_s : u"Whisper"_s;
}

// A file that cannot be deleted stays where it is; nobody is told.
void deleteRecording(const QString &path) { QFile::remove(path); }

CleanedTranscript bypassedCleanup(const QString &transcript) {
    return CleanedTranscript{
        .text = transcript,
        .usedModel = false,
        .cleanupModelId = u"none"_s,
        .cleanupModelName = u"None"_s,
        .note = u"Cleanup is off; the transcript was kept as recognized."_s,
    };
}

}  // namespace

// What one capture delivers: fixed when its cleanup has finished, changed by the chooser.
struct CompletionPipeline::Delivery {
    SpeechRecording recording;
    QString note;  // of the cleanup that ran, whichever version is delivered
    QString finalText;
    QString styleId;
    QString styleName;
    // The cleanup's outcome, reported unless the original text is delivered.
    std::optional<CleanedTranscript> reported;
    CaptureKind kind = CaptureKind::dictation;
    std::optional<RunningApplication> target;
    bool autoPaste = false;

    bool pastes() const { return kind == CaptureKind::dictation && autoPaste; }
};

CompletionPipeline::CompletionPipeline(Parts parts, QObject *parent) : QObject(parent), m_parts(parts) {}

QCoro::Task<> CompletionPipeline::run(CaptureSession session, SpeechRecording recording) {
    const QPointer<CompletionPipeline> self(this);
    const quint64 teardowns = m_teardowns;
    const QString transcriptionModelId = session.configuration.transcriptionModelId;

    // The transcript: the live recognizer's, or the library's local model's.
    if (transcriptionModelId != protocol::id::systemSpeechModel) {
        const QString engine = engineName(transcriptionModelId);
        report({.phase = CapturePhase::transcribing,
                .transcript = recording.transcript,
                .message = engine == u"Parakeet"_s ? u"Transcribing on-device with Parakeet TDT 0.6B v3…"_s
                                                   : u"Transcribing on-device with Whisper Large-v3-Turbo Q5…"_s});
        protocol::LocalTranscriptionRequest request{.audioPath = recording.audioPath, .modelId = transcriptionModelId};
        const protocol::LocalTranscriptionReply transcribed = co_await m_parts.library.transcribe(std::move(request));
        if (!self) co_return;
        if (!transcribed.succeeded()) {
            const QString reason = transcribed.error.value_or(u"the "_s + engine + u" runtime did not respond"_s);
            m_parts.state.isProcessing = false;
            m_parts.indicators.hideRecording();
            report({.phase = CapturePhase::error,
                    .transcript = recording.transcript,
                    .message = engine + u" transcription failed: "_s + reason});
            co_return;
        }
        recording.transcript = *transcribed.text;
    }
    session.timings.endTranscription();

    if (recording.transcript.trimmed().isEmpty()) {
        m_parts.state.isProcessing = false;
        m_parts.indicators.hideRecording();
        deleteRecording(recording.audioPath);
        report({.phase = CapturePhase::noSpeech, .transcript = QString(), .message = u"No speech detected"_s});
        co_return;
    }

    // The cleanup, with the style and model in force now.
    CleanedTranscript cleaned;
    if (m_parts.configuration.styleId == protocol::id::noCleanupStyle) {
        cleaned = bypassedCleanup(recording.transcript);
    } else {
        const CaptureConfiguration configuration = m_parts.configuration;
        m_parts.indicators.setRecordingTexts(u"Polishing"_s, u"Please wait"_s);
        report({.phase = CapturePhase::cleaning,
                .transcript = recording.transcript,
                .message = u"Polishing on-device with "_s + configuration.cleanupModelName + u"…"_s});
        const Clock::time_point started = Clock::now();
        if (configuration.cleanupModelId == protocol::id::systemCleanupModel) {
            cleaned = co_await m_parts.cleaner.clean(recording.transcript, configuration.prompt);
        } else {
            cleaned = co_await cleanWithLocalModel(recording.transcript, configuration.cleanupModelId,
                                                   configuration.cleanupModelName, configuration.styleId,
                                                   configuration.styleName);
        }
        if (!self) co_return;
        session.timings.cleanupMs = CaptureTimings::millisecondsSince(started);
    }

    m_parts.indicators.hideRecording();
    qCInfo(lcCapture).noquote() << u"[Quillory] Timing — transcription: "_s +
                                       formatTiming(session.timings.transcriptionMs) + u", cleanup: "_s +
                                       formatTiming(session.timings.cleanupMs);
    const QString trimmedOriginal = recording.transcript.trimmed();
    Delivery delivery{
        .recording = recording,
        .note = cleaned.note,
        .finalText = cleaned.text.trimmed(),
        .styleId = m_parts.configuration.styleId,
        .styleName = m_parts.configuration.styleName,
        .reported = cleaned,
        .kind = session.kind,
        // A capture the program let go while it was on its way has nowhere to go.
        .target = teardowns == m_teardowns ? session.target : std::nullopt,
        .autoPaste = m_parts.configuration.automaticallyPaste,
    };

    // The choice between the two versions, where the user asked for it.
    if (m_parts.preferences.showTranscriptVersionChooser() && delivery.pastes() && delivery.target) {
        m_parts.hotKeys.setVersionSelectionEnabled(true);
        m_parts.indicators.showVersionChooser(trimmedOriginal, delivery.finalText, positionOf(delivery.target));
        report({.phase = CapturePhase::choosing,
                .transcript = recording.transcript,
                .message = u"Press 1 for the original transcript, 2 for the cleaned version, or Esc to cancel."_s});
        const Pick pick = co_await m_choice.next();
        // Abandoned while the pipeline goes: nothing of it may be touched.
        if (pick == Pick::abandoned) co_return;
        if (pick == Pick::cancelled) {
            deleteRecording(recording.audioPath);
            m_parts.state.isProcessing = false;
            report({.phase = CapturePhase::idle, .transcript = QString(), .message = u"Dictation canceled."_s});
            co_return;
        }
        if (pick == Pick::original) {
            delivery.finalText = trimmedOriginal;
            delivery.styleId = protocol::id::noCleanupStyle;
            delivery.styleName = u"Original"_s;
            delivery.reported.reset();
        }
    }

    const bool inserted = co_await insert(delivery);
    if (!self) co_return;
    m_parts.state.isProcessing = false;
    report(completion(delivery, session.timings, inserted));
}

void CompletionPipeline::pick(Pick pick) {
    if (!m_choice.isPending()) return;
    m_parts.hotKeys.setVersionSelectionEnabled(false);
    m_parts.indicators.hideVersionChooser();
    m_choice.give(pick);
}

void CompletionPipeline::abandon() {
    ++m_teardowns;
    m_choice.give(Pick::abandoned);
}

QCoro::Task<CleanedTranscript> CompletionPipeline::cleanWithLocalModel(QString transcript, QString modelId,
                                                                       QString modelName, QString styleId,
                                                                       QString styleName) {
    protocol::LocalCleanupRequest request{
        .transcript = transcript, .modelId = modelId, .modelName = modelName, .styleId = styleId, .styleName = styleName};
    const protocol::LocalCleanupReply reply = co_await m_parts.library.clean(std::move(request));
    if (!reply.succeeded()) {
        const QString reason = reply.error.value_or(u"the local inference runtime did not respond"_s);
        co_return CleanedTranscript{
            .text = transcript,
            .usedModel = false,
            .note = u"Local cleanup was unavailable ("_s + reason + u"); the original transcript was kept."_s,
        };
    }
    CleanedTranscript cleaned{
        .text = *reply.text,
        .usedModel = true,
        .cleanupModelId = reply.modelId.value_or(modelId),
        .cleanupModelName = reply.modelName.value_or(modelName),
        .totalTokens = reply.totalTokens,
        .tokensPerSecond = reply.tokensPerSecond,
    };
    cleaned.note = u"Cleaned privately with "_s + *cleaned.cleanupModelName + u" on this computer."_s;
    co_return cleaned;
}

QCoro::Task<bool> CompletionPipeline::insert(Delivery delivery) {
    if (!delivery.pastes() || !delivery.target || delivery.finalText.isEmpty()) co_return false;
    if (m_parts.permissions.accessibilityStatus() != protocol::PermissionStatus::authorized) {
        m_parts.inserter.copyToClipboard(delivery.finalText);
        co_return false;
    }
    const QPointer<CompletionPipeline> self(this);
    const Clock::time_point activated = Clock::now();
    m_parts.workspace.activate(*delivery.target);
    const bool inserted = co_await m_parts.inserter.waitForActivation(
        *delivery.target, delivery.finalText, QDeadlineTimer(m_parts.activationDeadline));
    if (self) {
        qCDebug(lcCapture, "insertion: paste %s %lld ms after activating the target", inserted ? "posted" : "not posted",
                qlonglong(CaptureTimings::millisecondsSince(activated)));
    }
    co_return inserted;
}

CaptureEvent CompletionPipeline::completion(const Delivery &delivery, const CaptureTimings &timings,
                                            bool inserted) const {
    QString message = delivery.note;
    if (delivery.pastes() && !delivery.finalText.isEmpty() && !inserted) {
        message += delivery.target
                       ? u" Quillory could not insert the text. It is on the clipboard, so you can press %1."_s.arg(
                             wording::pasteShortcut())
                       : u" Keep the destination text field focused and hold "_s +
                             m_parts.hotKeys.dictationShortcut().displayName() + u" to dictate."_s;
    }
    if (delivery.pastes() && !delivery.finalText.isEmpty()) {
        // The history keeps the text as it came; the note says how the inserted one differs.
        const InsertedText sent = TextInserter::textFor(delivery.finalText, inserted ? delivery.target : std::nullopt);
        if (sent.linesJoined) message += u" Its lines were joined into one, so that the terminal runs none of them."_s;
        if (sent.controlsRemoved) message += u" Control characters in the text were left out."_s;
    }
    message += u" Transcription: "_s + formatTiming(timings.transcriptionMs) + u" · LLM cleanup: "_s +
               formatTiming(timings.cleanupMs) + u"."_s;
    CaptureEvent event{
        .phase = CapturePhase::complete,
        .transcript = delivery.recording.transcript,
        .message = message,
        .mode = delivery.kind,
        .finalText = delivery.finalText,
        .audioPath = delivery.recording.audioPath,
        .durationMs = delivery.recording.durationMilliseconds,
        .styleId = delivery.styleId,
        .styleName = delivery.styleName,
        .modelUsed = delivery.reported && delivery.reported->usedModel,
        .transcriptionDurationMs = timings.transcriptionMs,
        .cleanupDurationMs = timings.cleanupMs,
        .inserted = inserted,
        .createdAt = delivery.recording.startedAt.toUTC().toString(Qt::ISODate),
    };
    if (const auto &reported = delivery.reported) {
        event.cleanupModelId = reported->cleanupModelId;
        event.cleanupModelName = reported->cleanupModelName;
        event.totalTokens = reported->totalTokens;
        event.tokensPerSecond = reported->tokensPerSecond;
    }
    return event;
}

std::optional<QPoint> CompletionPipeline::positionOf(const std::optional<RunningApplication> &application) {
    if (!application) return std::nullopt;
    return m_parts.workspace.windowPosition(*application);
}

void CompletionPipeline::report(CaptureEvent event) {
    event.recordingActive = m_parts.state.isRecording;
    m_parts.library.report(std::move(event));
}

}  // namespace quillory::host
