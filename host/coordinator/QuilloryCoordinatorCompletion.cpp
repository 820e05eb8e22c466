// The completion pipeline of QuilloryCoordinator: from a finished recording to
// the text in the target window and the one "complete" event.

#include "coordinator/QuilloryCoordinator.h"

#include "channel/Errors.h"
#include "channel/MethodChannel.h"
#include "channel/NativeProtocol.h"
#include "channel/Wording.h"
#include "coordinator/HostPreferences.h"
#include "hotkeys/GlobalHotKeyManager.h"
#include "indicators/DictationIndicator.h"
#include "indicators/TranscriptVersionOverlay.h"
#include "insertion/TextInserter.h"
#include "permissions/Permissions.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>

namespace quillory::host {

using namespace Qt::StringLiterals;
namespace key = protocol::key;
namespace method = protocol::method;
using protocol::CapturePhase;
using protocol::capturePhaseName;

namespace {

Q_LOGGING_CATEGORY(lcCapture, "quillory.capture", QtInfoMsg)

QString engineName(const QString &modelId) {
    return modelId == protocol::id::parakeetModel ? u"Parakeet"_s : u"Whisper"_s;
}

// A file that cannot be deleted stays where it is; nobody is told.
void deleteRecording(const QString &path) { QFile::remove(path); }

std::optional<QString> textIn(const ValueMap *map, const QString &name) {
    if (!map) return std::nullopt;
    const auto found = map->find(name);
    return found == map->end() ? std::nullopt : found->second.toText();
}

// The reply's map when it reports success with a text, else nothing.
const ValueMap *successfulReply(const Value &reply) {
    const ValueMap *map = reply.toMap();
    if (!map) return nullptr;
    const auto success = map->find(key::success);
    if (success == map->end() || success->second.toBool() != true) return nullptr;
    return textIn(map, key::text) ? map : nullptr;
}

}  // namespace

// What one capture delivers, fixed when its cleanup has finished.
struct QuilloryCoordinator::Delivery {
    SpeechRecording recording;
    QString note;  // of the cleanup that ran, whichever version is delivered
    QString finalText;
    QString styleId;
    QString styleName;
    std::optional<CleanedTranscript> reported;
    QString mode;
    std::optional<RunningApplication> target;
    bool autoPaste = false;
};

void QuilloryCoordinator::recordingCompleted(const SystemSpeechRecorder::Outcome &outcome, const QUuid &session,
                                             const QString &modelId) {
    // A cancelled or torn-down recording delivering late.
    if (m_activeRecordingSessionId != session) return;
    cancelRecordingLimit();
    const bool wasRecording = m_isRecording;
    m_isRecording = false;
    m_isProcessing = true;
    m_services.hotKeys.setRecordingCancellationEnabled(false);
    Q_EMIT recordingStateChanged(false);
    if (wasRecording) {
        // The recorder ended by itself, without a stop request.
        m_indicator->setTexts(u"Polishing"_s, u"Please wait"_s);
        m_transcriptionStartedAt = Clock::now();
        emitEvent(capturePhaseName(CapturePhase::transcribing), std::nullopt, transcribingMessage(modelId));
    }
    m_activeRecordingSessionId.reset();

    if (const auto *error = std::get_if<SpeechRecorderError>(&outcome)) {
        m_isProcessing = false;
        m_indicator->hide();
        emitEvent(capturePhaseName(CapturePhase::error), std::nullopt, QString::fromUtf8(error->what()));
        return;
    }
    const SpeechRecording &recording = std::get<SpeechRecording>(outcome);
    if (modelId == protocol::id::systemSpeechModel) {
        if (m_transcriptionStartedAt) {
            m_transcriptionDurationMs = elapsedMillisecondsSince(*m_transcriptionStartedAt);
            m_transcriptionStartedAt.reset();
        }
        processCompletedRecording(recording);
        return;
    }
    emitEvent(capturePhaseName(CapturePhase::transcribing), recording.transcript,
              engineName(modelId) == u"Parakeet"_s ? u"Transcribing on-device with Parakeet TDT 0.6B v3…"_s
                                                   : u"Transcribing on-device with Whisper Large-v3-Turbo Q5…"_s);
    transcribeAndProcess(recording, modelId);
}

QCoro::Task<> QuilloryCoordinator::transcribeAndProcess(SpeechRecording recording, QString modelId) {
    const QPointer<QuilloryCoordinator> self(this);
    const auto transcribed = co_await transcribeWithLocalModel(std::move(recording), std::move(modelId));
    if (!self) co_return;
    if (m_transcriptionStartedAt) {
        m_transcriptionDurationMs = elapsedMillisecondsSince(*m_transcriptionStartedAt);
        m_transcriptionStartedAt.reset();
    }
    if (transcribed) processCompletedRecording(*transcribed);
}

QCoro::Task<std::optional<SpeechRecording>> QuilloryCoordinator::transcribeWithLocalModel(SpeechRecording recording,
                                                                                         QString modelId) {
    const QPointer<QuilloryCoordinator> self(this);
    const QPointer<MethodChannel> channel(&m_channel);
    Value reply;
    try {
        if (!channel) throw StateError(u"The library is gone."_s);
        const protocol::LocalTranscriptionRequest request{recording.audioPath, modelId};
        reply = co_await channel->invokeMethod(method::localModelTranscription, Value(request.toMap()));
    } catch (const std::exception &) {
        // An error reply or a broken link: the runtime did not respond.
    }
    if (!self) co_return std::nullopt;
    if (const ValueMap *success = successfulReply(reply)) {
        recording.transcript = *textIn(success, key::text);
        co_return recording;
    }
    const QString reason =
        textIn(reply.toMap(), key::error).value_or(u"the "_s + engineName(modelId) + u" runtime did not respond"_s);
    m_isProcessing = false;
    m_indicator->hide();
    // The recording stays on disk.
    emitEvent(capturePhaseName(CapturePhase::error), recording.transcript,
              engineName(modelId) + u" transcription failed: "_s + reason);
    co_return std::nullopt;
}

void QuilloryCoordinator::processCompletedRecording(const SpeechRecording &recording) {
    if (recording.transcript.trimmed().isEmpty()) {
        m_cleanupDurationMs = 0;
        m_isProcessing = false;
        m_targetApplication.reset();
        m_indicator->hide();
        deleteRecording(recording.audioPath);
        emitEvent(capturePhaseName(CapturePhase::noSpeech), QString(), u"No speech detected"_s);
        return;
    }
    if (m_activeStyleId == protocol::id::noCleanupStyle) {
        m_cleanupDurationMs = 0;
        finish(recording, CleanedTranscript{
                              .text = recording.transcript,
                              .usedModel = false,
                              .cleanupModelId = u"none"_s,
                              .cleanupModelName = u"None"_s,
                              .note = u"Cleanup is off; the transcript was kept as recognized."_s,
                          });
        return;
    }
    const QString modelId = m_activeCleanupModelId;
    const QString modelName = m_activeCleanupModelName;
    m_indicator->setTexts(u"Polishing"_s, u"Please wait"_s);
    emitEvent(capturePhaseName(CapturePhase::cleaning), recording.transcript,
              u"Polishing on-device with "_s + modelName + u"…"_s);
    cleanAndFinish(recording, modelId, modelName);
}

QCoro::Task<> QuilloryCoordinator::cleanAndFinish(SpeechRecording recording, QString modelId, QString modelName) {
    const QPointer<QuilloryCoordinator> self(this);
    const Clock::time_point started = Clock::now();
    CleanedTranscript cleaned;
    if (modelId == protocol::id::systemCleanupModel) {
        cleaned = co_await m_cleaner.clean(recording.transcript, m_activePrompt);
    } else {
        cleaned = co_await cleanWithLocalModel(recording.transcript, modelId, modelName, m_activeStyleId,
                                               m_activeStyleName);
    }
    if (!self) co_return;
    m_cleanupDurationMs = elapsedMillisecondsSince(started);
    finish(recording, cleaned);
}

QCoro::Task<CleanedTranscript> QuilloryCoordinator::cleanWithLocalModel(QString transcript, QString modelId,
                                                                        QString modelName, QString styleId,
                                                                        QString styleName) {
    const QPointer<MethodChannel> channel(&m_channel);
    Value reply;
    try {
        if (!channel) throw StateError(u"The library is gone."_s);
        const protocol::LocalCleanupRequest request{transcript, modelId, modelName, styleId, styleName};
        reply = co_await channel->invokeMethod(method::localModelCleanup, Value(request.toMap()));
    } catch (const std::exception &) {
        // Counts as no answer: the transcript is kept.
    }
    if (const ValueMap *success = successfulReply(reply)) {
        CleanedTranscript cleaned{
            .text = *textIn(success, key::text),
            .usedModel = true,
            .cleanupModelId = textIn(success, key::modelId).value_or(modelId),
            .cleanupModelName = textIn(success, key::modelName).value_or(modelName),
        };
        cleaned.note = u"Cleaned privately with "_s + *cleaned.cleanupModelName + u" on this computer."_s;
        if (const auto tokens = success->find(key::totalTokens); tokens != success->end() && tokens->second.isInt())
            cleaned.totalTokens = tokens->second.toInt();
        if (const auto rate = success->find(key::tokensPerSecond); rate != success->end() && rate->second.isReal())
            cleaned.tokensPerSecond = rate->second.toReal();
        co_return cleaned;
    }
    const QString reason = textIn(reply.toMap(), key::error).value_or(u"the local inference runtime did not respond"_s);
    co_return CleanedTranscript{
        .text = transcript,
        .usedModel = false,
        .note = u"Local cleanup was unavailable ("_s + reason + u"); the original transcript was kept."_s,
    };
}

void QuilloryCoordinator::finish(const SpeechRecording &recording, const CleanedTranscript &cleaned) {
    m_indicator->hide();
    qCInfo(lcCapture).noquote() << u"[Quillory] Timing — transcription: "_s + formatTiming(m_transcriptionDurationMs) +
                                       u", cleanup: "_s + formatTiming(m_cleanupDurationMs);
    const QString trimmedOriginal = recording.transcript.trimmed();
    const QString trimmedCleaned = cleaned.text.trimmed();
    Delivery delivery{
        .recording = recording,
        .note = cleaned.note,
        .finalText = trimmedCleaned,
        .styleId = m_activeStyleId,
        .styleName = m_activeStyleName,
        .reported = cleaned,
        .mode = m_activeMode,
        .target = std::exchange(m_targetApplication, std::nullopt),
        .autoPaste = m_automaticallyPaste,
    };
    const bool choose = m_services.preferences.showTranscriptVersionChooser() && delivery.mode == u"dictation"_s &&
                        delivery.autoPaste && delivery.target;
    if (!choose) {
        insertAndReport(std::move(delivery));
        return;
    }
    m_versionSelectionHandler = [this, delivery, trimmedOriginal](bool useCleaned) {
        Delivery chosen = delivery;
        if (!useCleaned) {
            chosen.finalText = trimmedOriginal;
            chosen.styleId = protocol::id::noCleanupStyle;
            chosen.styleName = u"Original"_s;
            chosen.reported.reset();
        }
        insertAndReport(std::move(chosen));
    };
    m_versionSelectionCancellationHandler = [this, audioPath = recording.audioPath] {
        deleteRecording(audioPath);
        m_isProcessing = false;
        emitEvent(capturePhaseName(CapturePhase::idle), QString(), u"Dictation canceled."_s);
    };
    m_services.hotKeys.setVersionSelectionEnabled(true);
    m_overlay->show(trimmedOriginal, trimmedCleaned, screenFor(delivery.target));
    emitEvent(capturePhaseName(CapturePhase::choosing), recording.transcript,
              u"Press 1 for the original transcript, 2 for the cleaned version, or Esc to cancel."_s);
}

QCoro::Task<> QuilloryCoordinator::insertAndReport(Delivery delivery) {
    if (delivery.mode != u"dictation"_s || !delivery.autoPaste || !delivery.target || delivery.finalText.isEmpty()) {
        report(delivery, false);
        co_return;
    }
    if (m_services.permissions.accessibilityStatus() != u"authorized"_s) {
        TextInserter::copyToClipboard(delivery.finalText);
        report(delivery, false);
        co_return;
    }
    const QPointer<QuilloryCoordinator> self(this);
    const Clock::time_point activated = Clock::now();
    m_services.workspace.activate(*delivery.target);
    const bool inserted = co_await m_services.inserter.waitForActivation(*delivery.target, delivery.finalText,
                                                                         QDeadlineTimer(m_options.activationDeadline));
    if (!self) co_return;
    qCDebug(lcCapture, "insertion: paste %s %lld ms after activating the target", inserted ? "posted" : "not posted",
            qlonglong(elapsedMillisecondsSince(activated)));
    report(delivery, inserted);
}

void QuilloryCoordinator::report(const Delivery &delivery, bool inserted) {
    m_isProcessing = false;
    QString message = delivery.note;
    if (delivery.mode == u"dictation"_s && delivery.autoPaste && !delivery.finalText.isEmpty() && !inserted) {
        message += delivery.target
                       ? u" Quillory could not insert the text. It is on the clipboard, so you can press %1."_s.arg(
                             wording::pasteShortcut())
                       : u" Keep the destination text field focused and hold "_s + dictationShortcutName() +
                             u" to dictate."_s;
    }
    message += u" Transcription: "_s + formatTiming(m_transcriptionDurationMs) + u" · LLM cleanup: "_s +
               formatTiming(m_cleanupDurationMs) + u"."_s;
    ValueMap extra{
        {key::finalText, Value(delivery.finalText)},
        {key::audioPath, Value(delivery.recording.audioPath)},
        {key::durationMs, Value(delivery.recording.durationMilliseconds)},
        {key::mode, Value(delivery.mode)},
        {key::styleId, Value(delivery.styleId)},
        {key::styleName, Value(delivery.styleName)},
        {key::modelUsed, Value(delivery.reported && delivery.reported->usedModel)},
        {key::transcriptionDurationMs, Value(m_transcriptionDurationMs)},
        {key::cleanupDurationMs, Value(m_cleanupDurationMs)},
        {key::inserted, Value(inserted)},
        {key::createdAt, Value(delivery.recording.startedAt.toUTC().toString(Qt::ISODate))},
    };
    if (const auto &reported = delivery.reported) {
        if (reported->cleanupModelId) extra[key::cleanupModelId] = Value(*reported->cleanupModelId);
        if (reported->cleanupModelName) extra[key::cleanupModelName] = Value(*reported->cleanupModelName);
        if (reported->totalTokens) extra[key::totalTokens] = Value(*reported->totalTokens);
        if (reported->tokensPerSecond) extra[key::tokensPerSecond] = Value(*reported->tokensPerSecond);
    }
    emitEvent(capturePhaseName(CapturePhase::complete), delivery.recording.transcript, message, extra);
}

}  // namespace quillory::host
