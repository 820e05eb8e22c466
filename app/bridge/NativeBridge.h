#pragma once

#include "bridge/NativeCaptureEvent.h"
#include "bridge/PermissionSnapshot.h"
#include "bridge/ShortcutValidationResult.h"
#include "channel/CaptureKind.h"
#include "channel/LocalCleanupReply.h"
#include "channel/LocalCleanupRequest.h"
#include "channel/LocalTranscriptionReply.h"
#include "channel/LocalTranscriptionRequest.h"
#include "channel/MethodChannel.h"
#include "preferences/AppSettings.h"
#include "styles/CleanupStyle.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quillory {

// The library's side of the native channel: calls the host's methods and reads
// their replies into records, and hands the host's calls to the controller.
// Host error replies reach callers as PlatformException, not-implemented
// replies as MissingPluginException.
class NativeBridge : public QObject {
    Q_OBJECT

public:
    // Answer "localModelCleanup" and "localModelTranscription" with a success or a failure.
    using LocalCleanupHandler = std::function<QCoro::Task<protocol::LocalCleanupReply>(protocol::LocalCleanupRequest)>;
    using LocalTranscriptionHandler =
        std::function<QCoro::Task<protocol::LocalTranscriptionReply>(protocol::LocalTranscriptionRequest)>;
    using TerminationHandler = std::function<QCoro::Task<>()>;
    using ProgressCallback = std::function<void(double)>;

    explicit NativeBridge(BinaryMessenger *messenger, QObject *parent = nullptr);

    QCoro::Task<PermissionSnapshot> bootstrap();
    QCoro::Task<PermissionSnapshot> permissionStatus();
    QCoro::Task<> configure(CleanupStyle style, AppSettings settings, QString cleanupModelName);
    QCoro::Task<> toggleRecording(CaptureKind kind);
    QCoro::Task<> stopRecording();
    QCoro::Task<ShortcutValidationResult> captureShortcut(CaptureKind kind);
    QCoro::Task<> cancelShortcutCapture();
    QCoro::Task<bool> requestPermission(QString type);
    QCoro::Task<> openPermissionSettings(QString type);
    QCoro::Task<> showWindow();
    QCoro::Task<> revealPath(QString path);
    QCoro::Task<> quitApp();
    QCoro::Task<bool> playAudio(QString path);
    QCoro::Task<> stopAudio();
    QCoro::Task<qint64> availableStorage(QString path);
    QCoro::Task<bool> isParakeetModelInstalled(QString directory);
    // `onProgress` receives the host's progress fractions while this call runs.
    QCoro::Task<> downloadParakeetModel(QString directory, ProgressCallback onProgress);
    QCoro::Task<> cancelParakeetModelDownload();
    QCoro::Task<> preloadParakeetModel(QString directory);
    QCoro::Task<> unloadParakeetModel();
    // The transcript without surrounding white space.
    QCoro::Task<QString> transcribeWithParakeet(QString modelPath, QString audioPath, QString language);

    void setLocalCleanupHandler(LocalCleanupHandler handler) { m_cleanupHandler = std::move(handler); }
    void setLocalTranscriptionHandler(LocalTranscriptionHandler handler) { m_transcriptionHandler = std::move(handler); }
    void setTerminationHandler(TerminationHandler handler) { m_terminationHandler = std::move(handler); }
    // Later host requests get the "unavailable" replies.
    void clearHandlers();

    // Closes the event stream: no nativeEvent is emitted afterwards.
    void dispose();

Q_SIGNALS:
    // Each host event, in the order the host sent them.
    void nativeEvent(const quillory::NativeCaptureEvent &event);

private:
    QCoro::Task<Value> handleHostCall(MethodCall call);
    QCoro::Task<Value> invoke(QString method, Value arguments = Value());

    MethodChannel *m_channel;
    LocalCleanupHandler m_cleanupHandler;
    LocalTranscriptionHandler m_transcriptionHandler;
    TerminationHandler m_terminationHandler;
    ProgressCallback m_progressCallback;
    quint64 m_progressOwner = 0;
    bool m_disposed = false;
};

}  // namespace quillory
