#pragma once

#include "bridge/NativeCaptureEvent.h"
#include "channel/CaptureKind.h"
#include "channel/NativeProtocol.h"
#include "controller/AppSection.h"
#include "history/HistoryEntry.h"
#include "preferences/AppSettings.h"
#include "styles/CleanupStyle.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace quillory {

class Completion;
class HistoryStore;

// Takes the program's capture events strictly one after another, in arrival
// order: keeps the live capture state the screens show, stores each finished
// capture in the history, and lets the phase fall back to idle a while after a
// capture ended (unless another event came meanwhile).
class CaptureIntake : public QObject {
    Q_OBJECT

public:
    // What the intake asks of the controller that owns it.
    class Owner {
    public:
        virtual const AppSettings &settings() const = 0;
        virtual CleanupStyle selectedStyle() const = 0;
        virtual bool terminating() const = 0;
        // Shows `section` (a capture's outcome belongs there).
        virtual void showSection(AppSection section) = 0;
        // A capture lacks a permission: read the permissions again.
        virtual QCoro::Task<> refreshPermissions() = 0;
        // A finished capture is in the history now.
        virtual void captureStored(HistoryEntry entry) = 0;
        // The capture state changed; also after the fall-back to idle.
        virtual void captureChanged() = 0;

    protected:
        ~Owner() = default;
    };

    CaptureIntake(Owner &owner, HistoryStore &history, std::chrono::milliseconds phaseFallbackDelay,
                  QObject *parent = nullptr);
    ~CaptureIntake() override;

    protocol::CapturePhase phase() const { return m_phase; }
    std::optional<bool> recordingActive() const { return m_recordingActive; }
    bool heldShortcut() const { return m_heldShortcut; }
    std::optional<CaptureKind> activeCaptureKind() const { return m_activeCaptureKind; }
    QString liveTranscript() const { return m_liveTranscript; }
    QString statusMessage() const { return m_statusMessage; }
    // Recording according to the program's last word, else the phase.
    bool isRecording() const;
    // A capture is somewhere between recording and delivery.
    bool isBusy() const;

    // The owner is going away: events still queued are stored with these
    // settings and style, and nobody is told about them any more.
    void ownerGone(AppSettings settings, CleanupStyle style);

    // The window asks for a capture of `kind`.
    void beginCapture(CaptureKind kind);
    void setStatusMessage(QString message) { m_statusMessage = std::move(message); }

    void enqueue(const NativeCaptureEvent &event);
    // Completes once every event queued so far has been handled.
    QCoro::Task<> drained();

private:
    QCoro::Task<> drain();
    QCoro::Task<> handle(NativeCaptureEvent event);
    QCoro::Task<> store(NativeCaptureEvent event);
    void scheduleFallback();

    const AppSettings &settings() const { return m_owner ? m_owner->settings() : m_lastSettings; }
    CleanupStyle selectedStyle() const { return m_owner ? m_owner->selectedStyle() : m_lastStyle; }
    bool terminating() const { return !m_owner || m_owner->terminating(); }
    void captureChanged() const {
        if (m_owner) m_owner->captureChanged();
    }

    Owner *m_owner;
    AppSettings m_lastSettings;
    CleanupStyle m_lastStyle;
    HistoryStore &m_history;
    std::chrono::milliseconds m_fallbackDelay;

    protocol::CapturePhase m_phase = protocol::CapturePhase::idle;
    std::optional<bool> m_recordingActive;
    bool m_heldShortcut = false;
    std::optional<CaptureKind> m_activeCaptureKind;
    QString m_liveTranscript;
    QString m_statusMessage;

    std::deque<NativeCaptureEvent> m_pending;
    std::shared_ptr<Completion> m_chain;  // present while events are being handled
    quint64 m_phaseGeneration = 0;
};

}  // namespace quillory
