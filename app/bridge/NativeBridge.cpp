#include "NativeBridge.h"

#include "channel/Errors.h"
#include "channel/NativeProtocol.h"
#include "channel/ShortcutCaptureResult.h"
#include "channel/TranscribeWithParakeetArguments.h"

#include <QPointer>

namespace quillory {

using namespace Qt::StringLiterals;
using namespace protocol;

namespace {

QString unavailable(const QString &service) { return u"The local "_s + service + u" service is unavailable."_s; }

[[noreturn]] void unexpectedReply(const QString &method, const Value &reply, const QString &expected) {
    throw FormatException(u"The host answered "_s + method + u" with "_s + Value::kindName(reply.kind())
                          + u" instead of "_s + expected);
}

// A boolean reply, where null reads as false.
bool booleanReply(const QString &method, const Value &reply) {
    if (reply.isNull()) return false;
    if (!reply.isBool()) unexpectedReply(method, reply, u"a boolean"_s);
    return *reply.toBool();
}

PermissionSnapshot snapshotReply(const QString &method, const Value &reply) {
    if (reply.isNull()) return PermissionSnapshot::fromMap({});
    if (!reply.isMap()) unexpectedReply(method, reply, u"a status map"_s);
    return PermissionSnapshot::fromMap(*reply.toMap());
}

ValueMap pathArgument(const QString &path) {
    return {{key::path, path}};
}

}  // namespace

NativeBridge::NativeBridge(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), m_channel(new MethodChannel(protocol::channelName, messenger, this)) {
    m_channel->setMethodCallHandler([this](MethodCall call) { return handleHostCall(std::move(call)); });
}

QCoro::Task<Value> NativeBridge::invoke(QString method, Value arguments) {
    return m_channel->invokeMethod(std::move(method), std::move(arguments));
}

QCoro::Task<PermissionSnapshot> NativeBridge::bootstrap() {
    co_return snapshotReply(method::bootstrap, co_await invoke(method::bootstrap));
}

QCoro::Task<PermissionSnapshot> NativeBridge::permissionStatus() {
    co_return snapshotReply(method::permissionStatus, co_await invoke(method::permissionStatus));
}

QCoro::Task<> NativeBridge::configure(CleanupStyle style, AppSettings settings, QString cleanupModelName) {
    const protocol::ConfigureArguments arguments{
        .styleId = style.id,
        .styleName = style.name,
        .prompt = style.prompt,
        .requireOnDeviceSpeech = settings.requireOnDeviceSpeech,
        .automaticallyPaste = settings.automaticallyPaste,
        .cleanupModelId = settings.cleanupModelId,
        .cleanupModelName = cleanupModelName,
        .transcriptionModelId = settings.transcriptionModelId,
        .transcriptionLanguage = settings.transcriptionLanguage,
        .dictationShortcut = settings.dictationShortcut.toMap(),
        .noteShortcut = settings.noteShortcut.toMap(),
    };
    co_await invoke(method::configure, arguments.toMap());
}

QCoro::Task<> NativeBridge::toggleRecording(CaptureKind kind) {
    ValueMap arguments{{key::mode, captureKindName(kind)}};
    co_await invoke(method::toggleRecording, std::move(arguments));
}

QCoro::Task<> NativeBridge::stopRecording() {
    co_await invoke(method::stopRecording);
}

QCoro::Task<ShortcutValidationResult> NativeBridge::captureShortcut(CaptureKind kind) {
    ValueMap arguments{{key::kind, captureKindName(kind)}};
    const Value reply = co_await invoke(method::captureShortcut, std::move(arguments));
    if (reply.isNull()) co_return ShortcutValidationResult::cancelled();
    if (!reply.isMap()) unexpectedReply(method::captureShortcut, reply, u"a result map"_s);
    const auto result = ShortcutCaptureResult::fromMap(*reply.toMap());
    if (result.valid) {
        const ShortcutBinding fallback =
            kind == CaptureKind::note ? ShortcutBinding::defaultNote() : ShortcutBinding::defaultDictation();
        co_return ShortcutValidationResult::accepted(result.binding.value_or(fallback));
    }
    co_return ShortcutValidationResult::refused(result.message.value_or(u"That shortcut cannot be registered."_s));
}

QCoro::Task<> NativeBridge::cancelShortcutCapture() {
    co_await invoke(method::cancelShortcutCapture);
}

QCoro::Task<bool> NativeBridge::requestPermission(QString type) {
    ValueMap arguments{{key::type, type}};
    co_return booleanReply(method::requestPermission, co_await invoke(method::requestPermission, std::move(arguments)));
}

QCoro::Task<> NativeBridge::openPermissionSettings(QString type) {
    ValueMap arguments{{key::type, type}};
    co_await invoke(method::openPermissionSettings, std::move(arguments));
}

QCoro::Task<> NativeBridge::showWindow() {
    co_await invoke(method::showWindow);
}

QCoro::Task<> NativeBridge::revealPath(QString path) {
    co_await invoke(method::revealPath, pathArgument(path));
}

QCoro::Task<> NativeBridge::quitApp() {
    co_await invoke(method::quitApp);
}

QCoro::Task<bool> NativeBridge::playAudio(QString path) {
    co_return booleanReply(method::playAudio, co_await invoke(method::playAudio, pathArgument(path)));
}

QCoro::Task<> NativeBridge::stopAudio() {
    co_await invoke(method::stopAudio);
}

QCoro::Task<qint64> NativeBridge::availableStorage(QString path) {
    const Value reply = co_await invoke(method::availableStorage, pathArgument(path));
    if (!reply.isInt()) unexpectedReply(method::availableStorage, reply, u"a byte count"_s);
    co_return *reply.toInt();
}

QCoro::Task<bool> NativeBridge::isParakeetModelInstalled(QString directory) {
    co_return booleanReply(method::isParakeetModelInstalled,
                           co_await invoke(method::isParakeetModelInstalled, pathArgument(directory)));
}

QCoro::Task<> NativeBridge::downloadParakeetModel(QString directory, ProgressCallback onProgress) {
    const quint64 owner = ++m_progressOwner;
    m_progressCallback = std::move(onProgress);
    QPointer<NativeBridge> self = this;
    std::exception_ptr failure;
    try {
        co_await invoke(method::downloadParakeetModel, pathArgument(directory));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->m_progressOwner == owner) self->m_progressCallback = nullptr;
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> NativeBridge::cancelParakeetModelDownload() {
    co_await invoke(method::cancelParakeetModelDownload);
}

QCoro::Task<> NativeBridge::preloadParakeetModel(QString directory) {
    co_await invoke(method::preloadParakeetModel, pathArgument(directory));
}

QCoro::Task<> NativeBridge::unloadParakeetModel() {
    co_await invoke(method::unloadParakeetModel);
}

QCoro::Task<QString> NativeBridge::transcribeWithParakeet(QString modelPath, QString audioPath, QString language) {
    const TranscribeWithParakeetArguments arguments{modelPath, audioPath, language};
    const Value reply = co_await invoke(method::transcribeWithParakeet, arguments.toMap());
    if (reply.isNull()) co_return QString();
    if (!reply.isText()) unexpectedReply(method::transcribeWithParakeet, reply, u"a transcript"_s);
    co_return reply.toText()->trimmed();
}

void NativeBridge::clearHandlers() {
    m_cleanupHandler = nullptr;
    m_transcriptionHandler = nullptr;
    m_terminationHandler = nullptr;
}

void NativeBridge::dispose() {
    m_disposed = true;
    disconnect(this, &NativeBridge::nativeEvent, nullptr, nullptr);
}

QCoro::Task<Value> NativeBridge::handleHostCall(MethodCall call) {
    const ValueMap *arguments = call.argumentMap();
    if (call.method == method::nativeEvent && arguments) {
        const NativeCaptureEvent event = NativeCaptureEvent::fromMap(*arguments);
        if (!m_disposed) Q_EMIT nativeEvent(event);
        co_return Value();
    }
    if (call.method == method::localModelCleanup && arguments) {
        const LocalCleanupHandler handler = m_cleanupHandler;
        if (!handler) co_return LocalCleanupReply::failed(unavailable(u"cleanup"_s)).toMap();
        LocalCleanupRequest request = LocalCleanupRequest::fromMap(*arguments);
        const LocalCleanupReply reply = co_await handler(std::move(request));
        co_return reply.toMap();
    }
    if (call.method == method::localModelTranscription && arguments) {
        const LocalTranscriptionHandler handler = m_transcriptionHandler;
        if (!handler) co_return LocalTranscriptionReply::failed(unavailable(u"transcription"_s)).toMap();
        LocalTranscriptionRequest request = LocalTranscriptionRequest::fromMap(*arguments);
        const LocalTranscriptionReply reply = co_await handler(std::move(request));
        co_return reply.toMap();
    }
    if (call.method == method::prepareForTermination) {
        const TerminationHandler handler = m_terminationHandler;
        if (handler) co_await handler();
        co_return Value();
    }
    if (call.method == method::parakeetDownloadProgress && arguments) {
        const auto fraction = valueAt(*arguments, key::fraction).toNumber();
        if (fraction && m_progressCallback) m_progressCallback(*fraction);
        co_return Value();
    }
    co_return Value();
}

}  // namespace quillory
