#pragma once

#include "channel/MethodCall.h"
#include "channel/NativeProtocol.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quillory {
class MethodChannel;
}

namespace quillory::host {

class ApplicationShell;
class FoundationModelCleaner;
class LibraryClient;
class ParakeetTranscriptionService;
class Permissions;
class QuilloryCoordinator;
class ShortcutCapture;
struct Platform;

// The program's end of the channel: one handler for each method the library
// calls. A handler reads its arguments (a required path that is missing or not
// a text is a "missing_path" error), does its one thing through the
// coordinator or a facility, and answers in the reply's map form. Installed as
// the channel's call handler, holding itself weakly: once it is gone, calls get
// no answer.
class HostMethods : public QObject {
    Q_OBJECT
public:
    // What the handlers reach; all must outlive them.
    struct Parts {
        QuilloryCoordinator &coordinator;
        LibraryClient &library;
        Platform &platform;
        Permissions &permissions;
        ShortcutCapture &shortcutCapture;
        const FoundationModelCleaner &cleaner;
        ParakeetTranscriptionService &parakeet;
        ApplicationShell &shell;
    };

    HostMethods(MethodChannel &channel, Parts parts, QObject *parent = nullptr);
    ~HostMethods() override;

    // The running Parakeet download, if any, fails as cancelled.
    void cancelParakeetDownload();

private:
    using Handler = QCoro::Task<Value> (HostMethods::*)(MethodCall call);

    static QCoro::Task<Value> handleWeakly(QPointer<HostMethods> self, MethodCall call);
    QCoro::Task<Value> handle(MethodCall call);

    QCoro::Task<Value> status(MethodCall call);  // "bootstrap" and "permissionStatus" alike
    QCoro::Task<Value> configure(MethodCall call);
    QCoro::Task<Value> toggleRecording(MethodCall call);
    QCoro::Task<Value> stopRecording(MethodCall call);
    QCoro::Task<Value> cancelRecording(MethodCall call);
    QCoro::Task<Value> captureShortcut(MethodCall call);
    QCoro::Task<Value> cancelShortcutCapture(MethodCall call);
    QCoro::Task<Value> requestPermission(MethodCall call);
    QCoro::Task<Value> openPermissionSettings(MethodCall call);
    QCoro::Task<Value> playAudio(MethodCall call);
    QCoro::Task<Value> stopAudio(MethodCall call);
    QCoro::Task<Value> showWindow(MethodCall call);
    QCoro::Task<Value> quitApp(MethodCall call);
    QCoro::Task<Value> availableStorage(MethodCall call);
    QCoro::Task<Value> revealPath(MethodCall call);
    QCoro::Task<Value> chooseGgufModelFile(MethodCall call);
    QCoro::Task<Value> isParakeetModelInstalled(MethodCall call);
    QCoro::Task<Value> downloadParakeetModel(MethodCall call);
    QCoro::Task<Value> cancelParakeetModelDownload(MethodCall call);
    QCoro::Task<Value> preloadParakeetModel(MethodCall call);
    QCoro::Task<Value> unloadParakeetModel(MethodCall call);
    QCoro::Task<Value> transcribeWithParakeet(MethodCall call);

    // The answer of "bootstrap" and "permissionStatus".
    protocol::PermissionReport permissionReport();

    MethodChannel &m_channel;
    Parts m_parts;
    bool m_parakeetDownloading = false;
};

}  // namespace quillory::host
