#include "NativeBridge.h"

#include "core/Errors.h"

#include <QPointer>

namespace quillory {

using namespace Qt::StringLiterals;

namespace {

ValueMap unavailable(const QString &service) {
    return {{u"success"_s, false}, {u"error"_s, u"The local "_s + service + u" service is unavailable."_s}};
}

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
    return {{u"path"_s, path}};
}

}  // namespace

NativeBridge::NativeBridge(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), m_channel(new MethodChannel(kChannelName, messenger, this)) {
    m_channel->setMethodCallHandler([this](MethodCall call) { return handleHostCall(std::move(call)); });
}

QCoro::Task<Value> NativeBridge::invoke(QString method, Value arguments) {
    return m_channel->invokeMethod(std::move(method), std::move(arguments));
}

QCoro::Task<PermissionSnapshot> NativeBridge::bootstrap() {
    co_return snapshotReply(u"bootstrap"_s, co_await invoke(u"bootstrap"_s));
}

QCoro::Task<PermissionSnapshot> NativeBridge::permissionStatus() {
    co_return snapshotReply(u"permissionStatus"_s, co_await invoke(u"permissionStatus"_s));
}

QCoro::Task<> NativeBridge::configure(CleanupStyle style, AppSettings settings, QString cleanupModelName) {
    ValueMap arguments{
        {u"styleId"_s, style.id},
        {u"styleName"_s, style.name},
        {u"prompt"_s, style.prompt},
        {u"requireOnDeviceSpeech"_s, settings.requireOnDeviceSpeech},
        {u"automaticallyPaste"_s, settings.automaticallyPaste},
        {u"cleanupModelId"_s, settings.cleanupModelId},
        {u"cleanupModelName"_s, cleanupModelName},
        {u"transcriptionModelId"_s, settings.transcriptionModelId},
        {u"transcriptionLanguage"_s, settings.transcriptionLanguage},
        {u"dictationShortcut"_s, settings.dictationShortcut.toMap()},
        {u"noteShortcut"_s, settings.noteShortcut.toMap()},
    };
    co_await invoke(u"configure"_s, std::move(arguments));
}

QCoro::Task<> NativeBridge::toggleRecording(CaptureKind kind) {
    ValueMap arguments{{u"mode"_s, captureKindName(kind)}};
    co_await invoke(u"toggleRecording"_s, std::move(arguments));
}

QCoro::Task<> NativeBridge::stopRecording() {
    co_await invoke(u"stopRecording"_s);
}

QCoro::Task<ShortcutValidationResult> NativeBridge::captureShortcut(CaptureKind kind) {
    ValueMap arguments{{u"kind"_s, captureKindName(kind)}};
    const Value reply = co_await invoke(u"captureShortcut"_s, std::move(arguments));
    if (reply.isNull()) co_return ShortcutValidationResult::cancelled();
    if (!reply.isMap()) unexpectedReply(u"captureShortcut"_s, reply, u"a result map"_s);
    const ValueMap &result = *reply.toMap();
    if (valueAt(result, u"valid"_s).toBool().value_or(false)) {
        const ShortcutBinding fallback =
            kind == CaptureKind::note ? ShortcutBinding::defaultNote() : ShortcutBinding::defaultDictation();
        co_return ShortcutValidationResult::accepted(ShortcutBinding::fromMap(result, fallback));
    }
    co_return ShortcutValidationResult::refused(
        valueAt(result, u"message"_s).toText().value_or(u"That shortcut cannot be registered."_s));
}

QCoro::Task<> NativeBridge::cancelShortcutCapture() {
    co_await invoke(u"cancelShortcutCapture"_s);
}

QCoro::Task<bool> NativeBridge::requestPermission(QString type) {
    ValueMap arguments{{u"type"_s, type}};
    co_return booleanReply(u"requestPermission"_s, co_await invoke(u"requestPermission"_s, std::move(arguments)));
}

QCoro::Task<> NativeBridge::openPermissionSettings(QString type) {
    ValueMap arguments{{u"type"_s, type}};
    co_await invoke(u"openPermissionSettings"_s, std::move(arguments));
}

QCoro::Task<> NativeBridge::showWindow() {
    co_await invoke(u"showWindow"_s);
}

QCoro::Task<> NativeBridge::revealPath(QString path) {
    co_await invoke(u"revealPath"_s, pathArgument(path));
}

QCoro::Task<> NativeBridge::quitApp() {
    co_await invoke(u"quitApp"_s);
}

QCoro::Task<bool> NativeBridge::playAudio(QString path) {
    co_return booleanReply(u"playAudio"_s, co_await invoke(u"playAudio"_s, pathArgument(path)));
}

QCoro::Task<> NativeBridge::stopAudio() {
    co_await invoke(u"stopAudio"_s);
}

QCoro::Task<qint64> NativeBridge::availableStorage(QString path) {
    const Value reply = co_await invoke(u"availableStorage"_s, pathArgument(path));
    if (!reply.isInt()) unexpectedReply(u"availableStorage"_s, reply, u"a byte count"_s);
    co_return *reply.toInt();
}

QCoro::Task<bool> NativeBridge::isParakeetModelInstalled(QString directory) {
    co_return booleanReply(u"isParakeetModelInstalled"_s,
                           co_await invoke(u"isParakeetModelInstalled"_s, pathArgument(directory)));
}

QCoro::Task<> NativeBridge::downloadParakeetModel(QString directory, ProgressCallback onProgress) {
    const quint64 owner = ++m_progressOwner;
    m_progressCallback = std::move(onProgress);
    QPointer<NativeBridge> self = this;
    std::exception_ptr failure;
    try {
        co_await invoke(u"downloadParakeetModel"_s, pathArgument(directory));
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && self->m_progressOwner == owner) self->m_progressCallback = nullptr;
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> NativeBridge::cancelParakeetModelDownload() {
    co_await invoke(u"cancelParakeetModelDownload"_s);
}

QCoro::Task<> NativeBridge::preloadParakeetModel(QString directory) {
    co_await invoke(u"preloadParakeetModel"_s, pathArgument(directory));
}

QCoro::Task<> NativeBridge::unloadParakeetModel() {
    co_await invoke(u"unloadParakeetModel"_s);
}

QCoro::Task<QString> NativeBridge::transcribeWithParakeet(QString modelPath, QString audioPath, QString language) {
    ValueMap arguments{{u"modelPath"_s, modelPath}, {u"audioPath"_s, audioPath}, {u"language"_s, language}};
    const Value reply = co_await invoke(u"transcribeWithParakeet"_s, std::move(arguments));
    if (reply.isNull()) co_return QString();
    if (!reply.isText()) unexpectedReply(u"transcribeWithParakeet"_s, reply, u"a transcript"_s);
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
    if (call.method == u"nativeEvent" && arguments) {
        const NativeCaptureEvent event = NativeCaptureEvent::fromMap(*arguments);
        if (!m_disposed) Q_EMIT nativeEvent(event);
        co_return Value();
    }
    if (call.method == u"localModelCleanup" && arguments) {
        const LocalWorkHandler handler = m_cleanupHandler;
        if (!handler) co_return unavailable(u"cleanup"_s);
        co_return co_await handler(*arguments);
    }
    if (call.method == u"localModelTranscription" && arguments) {
        const LocalWorkHandler handler = m_transcriptionHandler;
        if (!handler) co_return unavailable(u"transcription"_s);
        co_return co_await handler(*arguments);
    }
    if (call.method == u"prepareForTermination") {
        const TerminationHandler handler = m_terminationHandler;
        if (handler) co_await handler();
        co_return Value();
    }
    if (call.method == u"parakeetDownloadProgress" && arguments) {
        const auto fraction = valueAt(*arguments, u"fraction"_s).toNumber();
        if (fraction && m_progressCallback) m_progressCallback(*fraction);
        co_return Value();
    }
    co_return Value();
}

}  // namespace quillory
