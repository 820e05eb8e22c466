// The capture side of AppController: the host's events, finished captures, the
// host's requests for local transcription and cleanup, and the history actions.
#include "AppController.h"

#include "core/Completion.h"
#include "core/Errors.h"
#include "services/HistoryStore.h"
#include "services/LlamaLocalCleanupEngine.h"
#include "services/ModelManager.h"
#include "services/NativeBridge.h"
#include "services/TranscriptionEngine.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcController)

namespace quillory {

namespace {

const QString kShuttingDown = u"Quillory is shutting down."_s;

std::optional<QString> textArgument(const ValueMap &arguments, const QString &key) {
    const auto found = arguments.find(key);
    return found == arguments.end() ? std::nullopt : found->second.toText();
}

Value optionalValue(const std::optional<qint64> &value) { return value ? Value(*value) : Value(); }
Value optionalValue(const std::optional<double> &value) { return value ? Value(*value) : Value(); }

}  // namespace

// ---- native events, one after another in arrival order

void AppController::enqueueNativeEvent(const NativeCaptureEvent &event) {
    m_pendingEvents.push_back(event);
    if (m_eventChain) return;  // the running drain will reach it
    m_eventChain = std::make_shared<Completion>();
    startDetached(drainNativeEvents(), "Native event queue failed:");
}

QCoro::Task<> AppController::drainNativeEvents() {
    QPointer<AppController> self(this);
    const std::shared_ptr<Completion> chain = m_eventChain;
    while (self && !m_pendingEvents.empty()) {
        NativeCaptureEvent event = std::move(m_pendingEvents.front());
        m_pendingEvents.pop_front();
        try {
            co_await handleNativeEvent(std::move(event));
        } catch (const std::exception &) {
            // A failed event must not hold up the ones behind it.
            qCWarning(lcController).noquote()
                << u"Native event handling failed: "_s + describeException(std::current_exception());
        }
    }
    if (self) m_eventChain.reset();
    chain->finish();
}

QCoro::Task<> AppController::handleNativeEvent(NativeCaptureEvent event) {
    QPointer<AppController> self(this);
    m_phase = event.phase;
    ++m_phaseGeneration;
    if (event.recordingActive) m_recordingActive = event.recordingActive;
    if (event.heldShortcut) m_heldShortcut = *event.heldShortcut;
    const bool active = event.recordingActive.value_or(m_phase == u"recording");
    if (active && event.mode) {
        m_activeCaptureKind = captureKindFromStorage(*event.mode);
    } else if (!active) {
        m_activeCaptureKind.reset();
        m_heldShortcut = false;
    }
    if (event.transcript) m_liveTranscript = *event.transcript;
    if (event.message) m_statusMessage = *event.message;

    if (m_phase == u"permissionRequired") {
        m_section = AppSection::settings;
        co_await refreshPermissions();
        if (!self) co_return;
    } else if (m_phase == u"complete") {
        co_await storeCompletedCapture(event);
        if (!self) co_return;
        m_liveTranscript = event.finalText.value_or(event.transcript.value_or(QString()));
        m_section = event.mode == u"note"_s ? AppSection::notes : AppSection::library;
        schedulePhaseFallback();
    } else if (m_phase == u"noSpeech") {
        m_liveTranscript.clear();
        schedulePhaseFallback();
    }
    notifyUnlessTerminating();
}

void AppController::schedulePhaseFallback() {
    const quint64 generation = m_phaseGeneration;
    QTimer::singleShot(m_options.phaseFallbackDelay, this, [this, generation] {
        if (m_terminating || generation != m_phaseGeneration) return;
        m_phase = u"idle"_s;
        notify();
    });
}

QString AppController::newEntryId(const DateTime &createdAt) {
    return QString::number(createdAt.microsecondsSinceEpoch()) + u'-' +
           QString::number(QRandomGenerator::system()->generate());
}

QCoro::Task<> AppController::storeCompletedCapture(NativeCaptureEvent event) {
    QPointer<AppController> self(this);
    std::optional<QString> audioPath = event.audioPath;
    if (!m_settings.keepAudio && audioPath) {
        if (::unlink(QFile::encodeName(*audioPath).constData()) != 0 && errno != ENOENT) {
            throw FileSystemException(u"Cannot delete file"_s, *audioPath, errno);
        }
        audioPath.reset();
    }
    const DateTime createdAt = event.createdAt.value_or(DateTime::now());
    const CleanupStyle style = selectedStyle();
    HistoryEntry entry{
        .id = newEntryId(createdAt),
        .createdAt = createdAt,
        .kind = captureKindFromStorage(event.mode.value_or(u"dictation"_s)),
        .audioPath = audioPath,
        .rawTranscript = event.transcript.value_or(QString()),
        .finalText = event.finalText.value_or(event.transcript.value_or(QString())),
        .styleId = event.styleId.value_or(style.id),
        .styleName = event.styleName.value_or(style.name),
        .durationMs = event.durationMs.value_or(0),
        .modelUsed = event.modelUsed.value_or(false),
        .transcriptionDurationMs = event.transcriptionDurationMs.value_or(0),
        .cleanupDurationMs = event.cleanupDurationMs.value_or(0),
        .totalTokens = event.totalTokens,
        .tokensPerSecond = event.tokensPerSecond,
        .cleanupModelId = event.cleanupModelId,
        .cleanupModelName = event.cleanupModelName,
    };
    co_await m_history->insert(entry);
    if (!self) co_return;
    m_entries.prepend(entry);
    entriesChanged();
}

// ---- the host's requests for local work

QCoro::Task<ValueMap> AppController::handleLocalTranscription(ValueMap arguments) {
    QPointer<AppController> self(this);
    QString failure;
    try {
        if (m_terminating) throw StateError(kShuttingDown);
        const std::optional<QString> modelId = textArgument(arguments, u"modelId"_s);
        if (modelId != m_settings.transcriptionModelId) {
            throw StateError(u"The selected transcription model changed during transcription."_s);
        }
        const QString audioPath = textArgument(arguments, u"audioPath"_s).value_or(QString());
        if (audioPath.isEmpty()) throw ArgumentError(u"No recorded audio was provided."_s);
        const auto model = catalogEntry(*modelId);
        if (!model || model->purpose != ModelPurpose::transcription) {
            throw StateError(u"The selected transcription model is unavailable."_s);
        }
        const QString path = co_await m_models->installedPath(*modelId);
        if (!self || m_terminating) throw StateError(kShuttingDown);
        TranscriptionEngine *engine = transcriptionEngineFor(*modelId);
        markEngineUsed(engine);
        const QString text = co_await engine->transcribe(audioPath, m_settings.transcriptionLanguage, path);
        co_return ValueMap{{u"success"_s, true}, {u"text"_s, text}};
    } catch (const std::exception &) {
        failure = describeException(std::current_exception());
    }
    qCWarning(lcController).noquote() << u"Local transcription failed: "_s + failure;
    co_return ValueMap{{u"success"_s, false}, {u"error"_s, failure}};
}

QCoro::Task<ValueMap> AppController::handleLocalCleanup(ValueMap arguments) {
    QPointer<AppController> self(this);
    QString failure;
    try {
        if (m_terminating) throw StateError(kShuttingDown);
        const std::optional<QString> modelId = textArgument(arguments, u"modelId"_s);
        if (modelId != m_settings.cleanupModelId) throw StateError(u"The selected local model changed during cleanup."_s);
        const auto model = catalogEntry(*modelId);
        if (!model) throw StateError(u"The selected local model is not in the catalog."_s);
        const QString path = co_await m_models->installedPath(*modelId);
        if (!self) throw StateError(kShuttingDown);
        const std::optional<QString> styleId = textArgument(arguments, u"styleId"_s);
        CleanupStyle style = selectedStyle();
        for (const CleanupStyle &candidate : m_styles) {
            if (styleId && candidate.id == *styleId) {
                style = candidate;
                break;
            }
        }
        if (m_terminating) throw StateError(kShuttingDown);
        const QString transcript = textArgument(arguments, u"transcript"_s).value_or(QString());
        const LocalCleanupResult result = co_await m_cleanupEngine->clean(*model, path, style, transcript);
        co_return ValueMap{
            {u"success"_s, true},
            {u"text"_s, result.text},
            {u"modelId"_s, result.modelId},
            {u"modelName"_s, result.modelName},
            {u"totalTokens"_s, optionalValue(result.totalTokens)},
            {u"tokensPerSecond"_s, optionalValue(result.tokensPerSecond)},
        };
    } catch (const std::exception &) {
        failure = describeException(std::current_exception());
    }
    qCWarning(lcController).noquote() << u"Local cleanup failed: "_s + failure;
    co_return ValueMap{{u"success"_s, false}, {u"error"_s, failure}};
}

// ---- captures from the window and the history

QCoro::Task<> AppController::toggleCapture(CaptureKind kind) {
    if (isRecording()) {
        co_await m_bridge->stopRecording();
        co_return;
    }
    if (capturePermissionsReady()) {
        QPointer<AppController> self(this);
        m_activeCaptureKind = kind;
        m_liveTranscript.clear();
        startDetached(preloadSelectedModels(), "Preloading failed:");
        co_await syncNativeConfiguration();
        if (!self) co_return;
        co_await m_bridge->toggleRecording(kind);
        co_return;
    }
    m_section = AppSection::settings;
    m_statusMessage = m_settings.transcriptionModelId == u"apple-speech"
                          ? u"Microphone and Speech Recognition permissions are required."_s
                          : u"Microphone permission is required."_s;
    notify();
}

QCoro::Task<> AppController::playAudio(HistoryEntry entry) {
    if (!entry.audioPath) co_return;
    co_await m_bridge->playAudio(*entry.audioPath);
}

QCoro::Task<> AppController::deleteEntry(HistoryEntry entry) {
    QPointer<AppController> self(this);
    m_entries.removeIf([&](const HistoryEntry &candidate) { return candidate.id == entry.id; });
    entriesChanged();
    co_await m_history->remove(entry);
    if (self) notify();
}

QCoro::Task<> AppController::clearHistory() {
    QPointer<AppController> self(this);
    co_await m_bridge->stopAudio();
    if (!self) co_return;
    co_await m_history->clear();
    if (!self) co_return;
    m_entries.clear();
    entriesChanged();
    notify();
}

}  // namespace quillory
