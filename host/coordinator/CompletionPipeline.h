#pragma once

#include "coordinator/CaptureSession.h"
#include "coordinator/CleanedTranscript.h"
#include "coordinator/VersionChoice.h"
#include "recording/SpeechRecording.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace quillory::protocol {
struct CaptureEvent;
}

namespace quillory::host {

class CaptureIndicators;
class FoundationModelCleaner;
class GlobalHotKeyManager;
class HostPreferences;
class LibraryClient;
class Permissions;
class TextInserter;
class Workspace;
struct CaptureConfiguration;
struct CaptureState;

// A finished recording's way to its one report: the transcript (the live one,
// or the library's local model's), the cleanup (none, the foundation-model
// cleaner, or the library's local model), the optional choice between the
// original and the cleaned text, the insertion into the window that was in
// front, and "complete". Each step is reported to the library as it begins; a
// failure after the recording never deletes its audio. Everything runs on the
// main thread.
class CompletionPipeline : public QObject {
    Q_OBJECT
public:
    // What the pipeline works with; all must outlive it.
    struct Parts {
        LibraryClient &library;
        // Whether a recording runs (reported with each event); the pipeline
        // ends the processing.
        CaptureState &state;
        // The configuration in force: the cleanup and the delivery read it.
        const CaptureConfiguration &configuration;
        const FoundationModelCleaner &cleaner;
        Permissions &permissions;
        GlobalHotKeyManager &hotKeys;
        TextInserter &inserter;
        Workspace &workspace;
        CaptureIndicators &indicators;
        HostPreferences &preferences;
        // How long a dictation's target gets to come to the front before the paste.
        std::chrono::milliseconds activationDeadline;
    };

    explicit CompletionPipeline(Parts parts, QObject *parent = nullptr);

    QCoro::Task<> run(CaptureSession session, SpeechRecording recording);

    bool isChoosing() const { return m_choice.isPending(); }
    // The chooser's answer (1, 2 or Escape); nothing while the chooser is not up.
    void pick(VersionChoice::Pick pick);
    // The program tears the capture down: the chooser's wait ends without a
    // report, and a capture still on its way is not pasted.
    void abandon();

private:
    struct Delivery;

    QCoro::Task<CleanedTranscript> cleanWithLocalModel(QString transcript, QString modelId, QString modelName,
                                                       QString styleId, QString styleName);
    QCoro::Task<bool> insert(Delivery delivery);
    protocol::CaptureEvent completion(const Delivery &delivery, const CaptureTimings &timings, bool inserted) const;
    std::optional<QPoint> positionOf(const std::optional<RunningApplication> &application);
    void report(protocol::CaptureEvent event);

    Parts m_parts;
    VersionChoice m_choice;
    // Counts the teardowns, so a capture on its way knows it was let go.
    quint64 m_teardowns = 0;
};

}  // namespace quillory::host
