// The capture side of AppController: the program's requests for local work,
// captures started from the window, and the history actions.
#include "AppController.h"

#include "bridge/NativeBridge.h"
#include "channel/Errors.h"
#include "channel/Wording.h"
#include "controller/LocalEngines.h"
#include "controller/LocalWork.h"
#include "history/HistoryStore.h"
#include "inference/LlamaLocalCleanupEngine.h"
#include "inference/TranscriptionEngine.h"
#include "models/ModelManager.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcController)

namespace quillory {

using protocol::LocalCleanupReply;
using protocol::LocalCleanupRequest;
using protocol::LocalTranscriptionReply;
using protocol::LocalTranscriptionRequest;

namespace {

const QString kShuttingDown = u"Quillory is shutting down."_s;

}  // namespace

// ---- the host's requests for local work

QCoro::Task<LocalTranscriptionReply> AppController::handleLocalTranscription(LocalTranscriptionRequest request) {
    co_return co_await answerLocalWork(transcribeLocally(std::move(request)), u"Local transcription failed: "_s);
}

QCoro::Task<LocalCleanupReply> AppController::handleLocalCleanup(LocalCleanupRequest request) {
    co_return co_await answerLocalWork(cleanLocally(std::move(request)), u"Local cleanup failed: "_s);
}

QCoro::Task<LocalTranscriptionReply> AppController::transcribeLocally(LocalTranscriptionRequest request) {
    QPointer<AppController> self(this);
    if (m_terminating) throw StateError(kShuttingDown);
    const std::optional<QString> modelId = request.modelId;
    if (modelId != m_settings.transcriptionModelId) {
        throw StateError(u"The selected transcription model changed during transcription."_s);
    }
    if (request.audioPath.isEmpty()) throw ArgumentError(u"No recorded audio was provided."_s);
    const auto model = m_selection->catalogEntry(*modelId);
    if (!model || model->purpose != ModelPurpose::transcription) {
        throw StateError(u"The selected transcription model is unavailable."_s);
    }
    const QString path = co_await m_models->installedPath(*modelId);
    if (!self || m_terminating) throw StateError(kShuttingDown);
    TranscriptionEngine &engine = m_engines->useTranscriptionEngine(*modelId);
    const QString text = co_await engine.transcribe(request.audioPath, m_settings.transcriptionLanguage, path);
    co_return LocalTranscriptionReply::transcribed(text);
}

QCoro::Task<LocalCleanupReply> AppController::cleanLocally(LocalCleanupRequest request) {
    QPointer<AppController> self(this);
    if (m_terminating) throw StateError(kShuttingDown);
    const std::optional<QString> modelId = request.modelId;
    if (modelId != m_settings.cleanupModelId) throw StateError(u"The selected local model changed during cleanup."_s);
    const auto model = m_selection->catalogEntry(*modelId);
    if (!model) throw StateError(u"The selected local model is not in the catalog."_s);
    const QString path = co_await m_models->installedPath(*modelId);
    if (!self) throw StateError(kShuttingDown);
    CleanupStyle style = selectedStyle();
    for (const CleanupStyle &candidate : m_styles) {
        if (request.styleId && candidate.id == *request.styleId) {
            style = candidate;
            break;
        }
    }
    if (m_terminating) throw StateError(kShuttingDown);
    const LocalCleanupResult result = co_await m_engines->cleanup().clean(*model, path, style, request.transcript);
    co_return LocalCleanupReply::cleaned(result.text, result.modelId, result.modelName, result.totalTokens,
                                         result.tokensPerSecond);
}

// ---- captures from the window and the history

QCoro::Task<> AppController::toggleCapture(CaptureKind kind) {
    if (isRecording()) {
        co_await m_bridge->stopRecording();
        co_return;
    }
    if (capturePermissionsReady()) {
        QPointer<AppController> self(this);
        m_capture->beginCapture(kind);
        startDetached(m_selection->preloadSelected(), "Preloading failed:");
        co_await syncNativeConfiguration();
        if (!self) co_return;
        co_await m_bridge->toggleRecording(kind);
        co_return;
    }
    m_section = AppSection::settings;
    m_capture->setStatusMessage(
        !m_permissions.microphoneReady()
            ? u"No microphone was found. Connect one, or choose it as the input in the sound settings."_s
            : u"%1's English model is missing. Install the Debian package %2, or download Parakeet in Settings."_s.arg(
                  wording::systemRecognizerName(), wording::systemRecognizerPackage()));
    notify();
}

QCoro::Task<> AppController::playAudio(HistoryEntry entry) {
    if (!entry.audioPath) co_return;
    co_await m_bridge->playAudio(*entry.audioPath);
}

QCoro::Task<> AppController::deleteEntry(HistoryEntry entry) {
    QPointer<AppController> self(this);
    // A failure to delete the row leaves the entry where it is, on disk and on screen.
    const std::optional<RecordingsKept> kept = co_await m_history->remove(entry.id);
    if (!self) co_return;
    m_entries.removeIf([&](const HistoryEntry &candidate) { return candidate.id == entry.id; });
    entriesChanged();
    if (kept) reportRecordingsKept(*kept);
    notify();
}

QCoro::Task<> AppController::clearHistory() {
    QPointer<AppController> self(this);
    co_await m_bridge->stopAudio();
    if (!self) co_return;
    const RecordingsKept kept = co_await m_history->clear();
    if (!self) co_return;
    m_entries.clear();
    entriesChanged();
    reportRecordingsKept(kept);
    notify();
}

void AppController::reportRecordingsKept(const RecordingsKept &kept) {
    if (kept.isEmpty()) return;
    qCWarning(lcController).noquote() << kept.description();
    m_capture->setStatusMessage(kept.description());
}

}  // namespace quillory
