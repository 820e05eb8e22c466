#include "coordinator/HostMethods.h"

#include "channel/Errors.h"
#include "channel/MethodChannel.h"
#include "coordinator/ApplicationShell.h"
#include "coordinator/FoundationModelCleaner.h"
#include "coordinator/LibraryClient.h"
#include "coordinator/QuilloryCoordinator.h"
#include "keys/ShortcutCapture.h"
#include "parakeet/ParakeetTranscriptionService.h"
#include "permissions/Permissions.h"
#include "platform/Platform.h"
#include "recording/SpeechLocaleSelection.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTimer>

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace quillory::host {

using namespace Qt::StringLiterals;
namespace key = protocol::key;
namespace method = protocol::method;

namespace {

const QString missingPath = u"missing_path"_s;
const QString noParakeetPath = u"No Parakeet model path was provided."_s;

ValueMap argumentsOf(const MethodCall &call) {
    const ValueMap *arguments = call.argumentMap();
    return arguments ? *arguments : ValueMap();
}

std::optional<QString> textArgument(const MethodCall &call, const QString &name) {
    const ValueMap *arguments = call.argumentMap();
    return arguments ? valueAt(*arguments, name).toText() : std::nullopt;
}

QString requiredText(const MethodCall &call, const QString &name, const QString &message) {
    const auto text = textArgument(call, name);
    if (!text) throw PlatformException(missingPath, message);
    return *text;
}

// "dictation" unless the argument says "note".
CaptureKind kindArgument(const MethodCall &call, const QString &name) {
    return captureKindFromStorage(textArgument(call, name).value_or(captureKindName(CaptureKind::dictation)));
}

}  // namespace

HostMethods::HostMethods(MethodChannel &channel, Parts parts, QObject *parent)
    : QObject(parent), m_channel(channel), m_parts(parts) {
    m_channel.setMethodCallHandler([self = QPointer(this)](MethodCall call) { return handleWeakly(self, std::move(call)); });
}

HostMethods::~HostMethods() { m_channel.setMethodCallHandler({}); }

void HostMethods::cancelParakeetDownload() {
    if (m_parakeetDownloading) m_parts.parakeet.cancelDownload();
}

QCoro::Task<Value> HostMethods::handleWeakly(QPointer<HostMethods> self, MethodCall call) {
    if (!self) co_return Value();
    co_return co_await self->handle(std::move(call));
}

QCoro::Task<Value> HostMethods::handle(MethodCall call) {
    static const QHash<QString, Handler> handlers{
        {method::bootstrap, &HostMethods::status},
        {method::permissionStatus, &HostMethods::status},
        {method::configure, &HostMethods::configure},
        {method::toggleRecording, &HostMethods::toggleRecording},
        {method::stopRecording, &HostMethods::stopRecording},
        {method::cancelRecording, &HostMethods::cancelRecording},
        {method::captureShortcut, &HostMethods::captureShortcut},
        {method::cancelShortcutCapture, &HostMethods::cancelShortcutCapture},
        {method::requestPermission, &HostMethods::requestPermission},
        {method::openPermissionSettings, &HostMethods::openPermissionSettings},
        {method::playAudio, &HostMethods::playAudio},
        {method::stopAudio, &HostMethods::stopAudio},
        {method::showWindow, &HostMethods::showWindow},
        {method::quitApp, &HostMethods::quitApp},
        {method::availableStorage, &HostMethods::availableStorage},
        {method::revealPath, &HostMethods::revealPath},
        {method::chooseGgufModelFile, &HostMethods::chooseGgufModelFile},
        {method::isParakeetModelInstalled, &HostMethods::isParakeetModelInstalled},
        {method::downloadParakeetModel, &HostMethods::downloadParakeetModel},
        {method::cancelParakeetModelDownload, &HostMethods::cancelParakeetModelDownload},
        {method::preloadParakeetModel, &HostMethods::preloadParakeetModel},
        {method::unloadParakeetModel, &HostMethods::unloadParakeetModel},
        {method::transcribeWithParakeet, &HostMethods::transcribeWithParakeet},
    };
    const Handler handler = handlers.value(call.method);
    if (!handler) throw MissingPluginException(call.method, m_channel.name());
    co_return co_await (this->*handler)(std::move(call));
}

// ------------------------------------------------------------- the capture

QCoro::Task<Value> HostMethods::status(MethodCall) { co_return Value(permissionReport().toMap()); }

QCoro::Task<Value> HostMethods::configure(MethodCall call) {
    if (const ValueMap *arguments = call.argumentMap())
        m_parts.coordinator.configure(protocol::ConfigureArguments::fromMap(*arguments));
    co_return Value();
}

QCoro::Task<Value> HostMethods::toggleRecording(MethodCall call) {
    m_parts.coordinator.toggle(kindArgument(call, key::mode));
    co_return Value();
}

QCoro::Task<Value> HostMethods::stopRecording(MethodCall) {
    m_parts.coordinator.stopRecording();
    co_return Value();
}

QCoro::Task<Value> HostMethods::cancelRecording(MethodCall) {
    m_parts.coordinator.cancelRecording();
    co_return Value();
}

QCoro::Task<Value> HostMethods::captureShortcut(MethodCall call) {
    const auto result = co_await m_parts.shortcutCapture.capture(kindArgument(call, key::kind));
    co_return result ? Value(result->toMap()) : Value();
}

QCoro::Task<Value> HostMethods::cancelShortcutCapture(MethodCall) {
    m_parts.shortcutCapture.resolve(std::nullopt);
    co_return Value();
}

// ------------------------------------------------- permissions and status

QCoro::Task<Value> HostMethods::requestPermission(MethodCall call) {
    co_return Value(m_parts.permissions.requestPermission(textArgument(call, key::type)));
}

QCoro::Task<Value> HostMethods::openPermissionSettings(MethodCall call) {
    m_parts.permissions.openPermissionSettings(textArgument(call, key::type));
    co_return Value();
}

protocol::PermissionReport HostMethods::permissionReport() {
    const QLocale system = QLocale::system();
    const QString locale = SpeechLocaleSelection::localeIdentifier(
        m_parts.coordinator.configuration().transcriptionLanguage,
        m_parts.platform.inputSources->currentInputSourceLanguages(), system.name(), system.uiLanguages());
    const auto recognizer = m_parts.platform.speechRecognition->recognizerFor(locale);
    return {
        .microphone = m_parts.permissions.microphoneStatus(),
        .speech = m_parts.permissions.speechStatus(),
        .accessibility = m_parts.permissions.accessibilityStatus(),
        .foundationModel = m_parts.cleaner.availabilityDescription(),
        .onDeviceSpeech = recognizer && recognizer->supportsOnDeviceRecognition(),
        .dictationShortcut = m_parts.coordinator.dictationShortcutName(),
        .noteShortcut = m_parts.coordinator.noteShortcutName(),
    };
}

// -------------------------------------------------------- the application

QCoro::Task<Value> HostMethods::playAudio(MethodCall call) {
    const QString path = requiredText(call, key::path, u"No audio path was provided."_s);
    co_return Value(m_parts.platform.player->play(path));
}

QCoro::Task<Value> HostMethods::stopAudio(MethodCall) {
    m_parts.platform.player->stop();
    co_return Value();
}

QCoro::Task<Value> HostMethods::showWindow(MethodCall) {
    m_parts.shell.showMainWindow();
    co_return Value();
}

QCoro::Task<Value> HostMethods::quitApp(MethodCall) {
    // The reply goes out first; the quit starts on the next turn of the loop.
    QTimer::singleShot(0, this, [this] { m_parts.shell.requestQuit(); });
    co_return Value();
}

QCoro::Task<Value> HostMethods::availableStorage(MethodCall call) {
    const QString path = requiredText(call, key::path, u"No storage path was provided."_s);
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(path).constData(), &volume) != 0)
        throw PlatformException(u"storage_check_failed"_s, QString::fromLocal8Bit(std::strerror(errno)));
    if (volume.f_frsize == 0)
        throw PlatformException(u"storage_unavailable"_s, u"Available storage could not be determined."_s);
    co_return Value(qint64(volume.f_bavail) * qint64(volume.f_frsize));
}

QCoro::Task<Value> HostMethods::revealPath(MethodCall call) {
    m_parts.platform.fileBrowser->reveal(requiredText(call, key::path, u"No path was provided."_s));
    co_return Value();
}

QCoro::Task<Value> HostMethods::chooseGgufModelFile(MethodCall) {
    const auto chosen = co_await m_parts.shell.chooseGgufModelFile();
    co_return chosen ? Value(*chosen) : Value();
}

// ------------------------------------------------------------- Parakeet

QCoro::Task<Value> HostMethods::isParakeetModelInstalled(MethodCall call) {
    const QString directory = requiredText(call, key::path, noParakeetPath);
    co_return Value(co_await m_parts.parakeet.isInstalled(directory));
}

QCoro::Task<Value> HostMethods::downloadParakeetModel(MethodCall call) {
    const QString directory = requiredText(call, key::path, noParakeetPath);
    if (m_parakeetDownloading)
        throw PlatformException(u"download_in_progress"_s, u"The Parakeet model is already downloading."_s);
    m_parakeetDownloading = true;
    const QPointer<HostMethods> self(this);
    // The service reports from its own thread; each fraction hops to the main thread.
    auto onProgress = [self](double fraction) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, fraction] {
                if (self) self->m_parts.library.reportDownloadProgress(fraction);
            },
            Qt::QueuedConnection);
    };
    std::optional<QString> failure;
    try {
        co_await m_parts.parakeet.downloadAndPreload(directory, std::move(onProgress));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (self) m_parakeetDownloading = false;
    if (failure) throw PlatformException(u"parakeet_download_failed"_s, *failure);
    co_return Value();
}

QCoro::Task<Value> HostMethods::cancelParakeetModelDownload(MethodCall) {
    cancelParakeetDownload();
    co_return Value();
}

QCoro::Task<Value> HostMethods::preloadParakeetModel(MethodCall call) {
    const QString directory = requiredText(call, key::path, noParakeetPath);
    try {
        co_await m_parts.parakeet.preload(directory);
    } catch (const std::exception &error) {
        throw PlatformException(u"parakeet_preload_failed"_s, QString::fromUtf8(error.what()));
    }
    co_return Value();
}

QCoro::Task<Value> HostMethods::unloadParakeetModel(MethodCall) {
    co_await m_parts.parakeet.unload();
    co_return Value();
}

QCoro::Task<Value> HostMethods::transcribeWithParakeet(MethodCall call) {
    const auto arguments = protocol::TranscribeWithParakeetArguments::fromMap(argumentsOf(call));
    if (!arguments.modelPath || !arguments.audioPath)
        throw PlatformException(missingPath, u"The Parakeet model or audio path is missing."_s);
    try {
        co_return Value(co_await m_parts.parakeet.transcribe(*arguments.modelPath, *arguments.audioPath,
                                                           arguments.language));
    } catch (const std::exception &error) {
        throw PlatformException(u"parakeet_transcription_failed"_s, QString::fromUtf8(error.what()));
    }
}

}  // namespace quillory::host
