#include "CaptureIntake.h"

#include "base/Completion.h"
#include "base/Tasks.h"
#include "channel/Errors.h"
#include "history/HistoryStore.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;
using quillory::protocol::CapturePhase;

Q_DECLARE_LOGGING_CATEGORY(lcController)

namespace quillory {

namespace {

QString newEntryId(const DateTime &createdAt) {
    return QString::number(createdAt.microsecondsSinceEpoch()) + u'-' +
           QString::number(QRandomGenerator::system()->generate());
}

}  // namespace

CaptureIntake::CaptureIntake(Owner &owner, HistoryStore &history, std::chrono::milliseconds phaseFallbackDelay,
                             QObject *parent)
    : QObject(parent), m_owner(&owner), m_history(history), m_fallbackDelay(phaseFallbackDelay) {}

CaptureIntake::~CaptureIntake() = default;

bool CaptureIntake::isRecording() const { return m_recordingActive.value_or(m_phase == CapturePhase::recording); }

bool CaptureIntake::isBusy() const {
    switch (m_phase) {
    case CapturePhase::recording:
    case CapturePhase::transcribing:
    case CapturePhase::cleaning:
    case CapturePhase::processing:
    case CapturePhase::choosing:
        return true;
    default:
        return false;
    }
}

void CaptureIntake::ownerGone(AppSettings settings, CleanupStyle style) {
    m_owner = nullptr;
    m_lastSettings = std::move(settings);
    m_lastStyle = std::move(style);
}

void CaptureIntake::beginCapture(CaptureKind kind) {
    m_activeCaptureKind = kind;
    m_liveTranscript.clear();
}

void CaptureIntake::enqueue(const NativeCaptureEvent &event) {
    m_pending.push_back(event);
    if (m_chain) return;  // the running drain will reach it
    m_chain = std::make_shared<Completion>();
    runDetached(drain(), u"Native event queue failed:"_s, lcController);
}

QCoro::Task<> CaptureIntake::drained() {
    if (!m_chain) co_return;
    const std::shared_ptr<Completion> chain = m_chain;
    co_await chain->wait();
}

QCoro::Task<> CaptureIntake::drain() {
    QPointer<CaptureIntake> self(this);
    const std::shared_ptr<Completion> chain = m_chain;
    while (self && !m_pending.empty()) {
        NativeCaptureEvent event = std::move(m_pending.front());
        m_pending.pop_front();
        try {
            co_await handle(std::move(event));
        } catch (const std::exception &) {
            // A failed event must not hold up the ones behind it.
            qCWarning(lcController).noquote()
                << u"Native event handling failed: "_s + describeException(std::current_exception());
        }
    }
    if (self) m_chain.reset();
    chain->finish();
}

QCoro::Task<> CaptureIntake::handle(NativeCaptureEvent event) {
    QPointer<CaptureIntake> self(this);
    m_phase = event.phase;
    ++m_phaseGeneration;
    if (event.recordingActive) m_recordingActive = event.recordingActive;
    if (event.heldShortcut) m_heldShortcut = *event.heldShortcut;
    const bool active = event.recordingActive.value_or(m_phase == CapturePhase::recording);
    if (active && event.mode) {
        m_activeCaptureKind = *event.mode;
    } else if (!active) {
        m_activeCaptureKind.reset();
        m_heldShortcut = false;
    }
    if (event.transcript) m_liveTranscript = *event.transcript;
    if (event.message) m_statusMessage = *event.message;

    if (m_phase == CapturePhase::permissionRequired) {
        if (m_owner) {
            m_owner->showSection(AppSection::settings);
            co_await m_owner->refreshPermissions();
            if (!self) co_return;
        }
    } else if (m_phase == CapturePhase::complete) {
        // Whatever storing does, the screens learn of the capture and the phase falls back.
        try {
            co_await store(event);
        } catch (const std::exception &) {
            if (!self) co_return;
            const QString failure = describeException(std::current_exception());
            qCWarning(lcController).noquote() << u"The capture could not be stored in the history: "_s + failure;
            m_statusMessage = u"The capture could not be stored in the history: "_s + failure;
        }
        if (!self) co_return;
        m_liveTranscript = event.finalText.value_or(event.transcript.value_or(QString()));
        if (m_owner) {
            m_owner->showSection(event.mode == CaptureKind::note ? AppSection::notes : AppSection::library);
        }
        scheduleFallback();
    } else if (m_phase == CapturePhase::noSpeech) {
        m_liveTranscript.clear();
        scheduleFallback();
    }
    captureChanged();
}

void CaptureIntake::scheduleFallback() {
    const quint64 generation = m_phaseGeneration;
    QTimer::singleShot(m_fallbackDelay, this, [this, generation] {
        if (terminating() || generation != m_phaseGeneration) return;
        m_phase = CapturePhase::idle;
        captureChanged();
    });
}

QCoro::Task<> CaptureIntake::store(NativeCaptureEvent event) {
    QPointer<CaptureIntake> self(this);
    std::optional<QString> audioPath = event.audioPath;
    if (!settings().keepAudio && audioPath) {
        if (::unlink(QFile::encodeName(*audioPath).constData()) == 0 || errno == ENOENT) {
            audioPath.reset();
        } else {
            // The entry keeps pointing at the recording that is still there, so
            // that deleting the entry can remove it later.
            const QString failure = FileSystemException(u"Cannot delete file"_s, *audioPath, errno).displayText();
            qCWarning(lcController).noquote() << u"The recording could not be deleted: "_s + failure;
            m_statusMessage = u"The recording could not be deleted: "_s + failure;
        }
    }
    const DateTime createdAt = event.createdAt.value_or(DateTime::now());
    const CleanupStyle style = selectedStyle();
    HistoryEntry entry{
        .id = newEntryId(createdAt),
        .createdAt = createdAt,
        .kind = event.mode.value_or(CaptureKind::dictation),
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
    co_await m_history.insert(entry);
    if (self && m_owner) m_owner->captureStored(std::move(entry));
}

}  // namespace quillory
