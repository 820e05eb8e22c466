#include "coordinator/QuilloryCoordinator.h"

#include "channel/Errors.h"
#include "channel/MethodChannel.h"
#include "channel/NativeProtocol.h"
#include "channel/Wording.h"
#include "coordinator/ApplicationShell.h"
#include "coordinator/HostPreferences.h"
#include "hotkeys/GlobalHotKeyManager.h"
#include "hotkeys/ShortcutCapture.h"
#include "indicators/DictationIndicator.h"
#include "indicators/TranscriptVersionOverlay.h"
#include "permissions/Permissions.h"
#include "platform/AudioClipPlayer.h"
#include "platform/FileBrowser.h"
#include "platform/InputSourceLanguages.h"
#include "platform/SpeechRecognizer.h"
#include "speech/ParakeetTranscriptionService.h"
#include "speech/SpeechLocaleSelection.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <sys/statvfs.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace quillory::host {

using namespace Qt::StringLiterals;
namespace key = protocol::key;
namespace method = protocol::method;

namespace {

const QString dictationMode = u"dictation"_s;
const QString noteMode = u"note"_s;
const QString missingPath = u"missing_path"_s;
const QString stillPolishing = u"Quillory is still polishing the previous recording."_s;
const QString dictationCanceled = u"Dictation canceled."_s;

std::optional<QString> textArgument(const MethodCall &call, const QString &name) {
    const ValueMap *arguments = call.argumentMap();
    if (!arguments) return std::nullopt;
    const auto found = arguments->find(name);
    return found == arguments->end() ? std::nullopt : found->second.toText();
}

QString requiredText(const MethodCall &call, const QString &name, const QString &message) {
    const auto text = textArgument(call, name);
    if (!text) throw PlatformException(missingPath, message);
    return *text;
}

// Sends one call whose reply nobody reads; a closed link only loses the message.
QCoro::Task<> sendWithoutReply(QPointer<MethodChannel> channel, QString name, ValueMap arguments) {
    if (!channel) co_return;
    try {
        co_await channel->invokeMethod(std::move(name), Value(std::move(arguments)));
    } catch (const std::exception &) {
    }
}

QCoro::Task<> askLibraryToTerminate(QPointer<MethodChannel> channel, std::function<void()> completion) {
    if (channel) {
        try {
            co_await channel->invokeMethod(method::prepareForTermination);
        } catch (const std::exception &) {
            // The library is gone or broke the link: there is nothing left to wait for.
        }
    }
    completion();
}

}  // namespace

QuilloryCoordinator::QuilloryCoordinator(MethodChannel &channel, Services services, Options options, QObject *parent)
    : QObject(parent),
      m_channel(channel),
      m_services(services),
      m_options(options),
      m_indicator(std::make_unique<DictationIndicator>()),
      m_overlay(std::make_unique<TranscriptVersionOverlay>()),
      m_activeRecordingTranscriptionModelId(protocol::id::systemSpeechModel),
      m_activeMode(dictationMode),
      m_activeStyleId(protocol::id::defaultStyle),
      m_activeStyleName(u"Clear"_s),
      m_activeCleanupModelId(protocol::id::systemCleanupModel),
      m_activeCleanupModelName(u"the system language model"_s),  // until the library names its model
      m_activeTranscriptionModelId(protocol::id::systemSpeechModel),
      m_activeTranscriptionLanguage(u"en"_s) {
    m_recordingLimit.setSingleShot(true);
    m_recordingLimit.setInterval(m_options.recordingLimit);
    connect(&m_recordingLimit, &QTimer::timeout, this, [this] {
        stopRecording(u"The 1-minute recording limit was reached. "_s +
                      transcribingMessage(m_activeRecordingTranscriptionModelId));
    });
    m_channel.setMethodCallHandler([self = QPointer(this)](MethodCall call) { return handleWeakly(self, std::move(call)); });
    m_services.hotKeys.registerListener([self = QPointer(this)](HotKeyAction action) {
        if (self) QMetaObject::invokeMethod(self.data(), [self, action] { if (self) self->handleHotKey(action); }, Qt::QueuedConnection);
    });
}

QuilloryCoordinator::~QuilloryCoordinator() { m_channel.setMethodCallHandler({}); }

// ---------------------------------------------------------------- the channel

QCoro::Task<Value> QuilloryCoordinator::handleWeakly(QPointer<QuilloryCoordinator> self, MethodCall call) {
    if (!self) co_return Value();
    co_return co_await self->handle(std::move(call));
}

QCoro::Task<Value> QuilloryCoordinator::handle(MethodCall call) {
    const QString &name = call.method;
    if (name == method::bootstrap || name == method::permissionStatus) co_return Value(statusPayload());
    if (name == method::configure) {
        if (const ValueMap *arguments = call.argumentMap()) configure(*arguments);
        co_return Value();
    }
    if (name == method::toggleRecording) {
        toggle(textArgument(call, key::mode).value_or(dictationMode));
        co_return Value();
    }
    if (name == method::stopRecording) {
        stopRecording();
        co_return Value();
    }
    if (name == method::cancelRecording) {
        cancelRecording();
        co_return Value();
    }
    if (name == method::captureShortcut) {
        const auto reply = co_await m_services.shortcutCapture.capture(textArgument(call, key::kind).value_or(dictationMode));
        co_return reply ? Value(*reply) : Value();
    }
    if (name == method::cancelShortcutCapture) {
        m_services.shortcutCapture.resolve(std::nullopt);
        co_return Value();
    }
    if (name == method::requestPermission) co_return Value(m_services.permissions.requestPermission(textArgument(call, key::type)));
    if (name == method::openPermissionSettings) {
        m_services.permissions.openPermissionSettings(textArgument(call, key::type));
        co_return Value();
    }
    if (name == method::playAudio) {
        const QString path = requiredText(call, key::path, u"No audio path was provided."_s);
        co_return Value(m_services.player.play(path));
    }
    if (name == method::stopAudio) {
        m_services.player.stop();
        co_return Value();
    }
    if (name == method::showWindow) {
        m_services.shell.showMainWindow();
        co_return Value();
    }
    if (name == method::quitApp) {
        // The reply goes out first; the quit starts on the next turn of the loop.
        QTimer::singleShot(0, this, [this] { m_services.shell.requestQuit(); });
        co_return Value();
    }
    if (name == method::availableStorage) {
        co_return availableStorage(requiredText(call, key::path, u"No storage path was provided."_s));
    }
    if (name == method::revealPath) {
        m_services.fileBrowser.reveal(requiredText(call, key::path, u"No path was provided."_s));
        co_return Value();
    }
    if (name == method::chooseGgufModelFile) {
        const auto chosen = co_await m_services.shell.chooseGgufModelFile();
        co_return chosen ? Value(*chosen) : Value();
    }
    const QString noParakeetPath = u"No Parakeet model path was provided."_s;
    if (name == method::isParakeetModelInstalled) {
        const QString directory = requiredText(call, key::path, noParakeetPath);
        co_return Value(co_await m_services.parakeet.isInstalled(directory));
    }
    if (name == method::downloadParakeetModel) {
        co_return co_await downloadParakeetModel(requiredText(call, key::path, noParakeetPath));
    }
    if (name == method::cancelParakeetModelDownload) {
        if (m_parakeetDownloading) m_services.parakeet.cancelDownload();
        co_return Value();
    }
    if (name == method::preloadParakeetModel) {
        const QString directory = requiredText(call, key::path, noParakeetPath);
        try {
            co_await m_services.parakeet.preload(directory);
        } catch (const std::exception &error) {
            throw PlatformException(u"parakeet_preload_failed"_s, QString::fromUtf8(error.what()));
        }
        co_return Value();
    }
    if (name == method::unloadParakeetModel) {
        co_await m_services.parakeet.unload();
        co_return Value();
    }
    if (name == method::transcribeWithParakeet) {
        const QString missing = u"The Parakeet model or audio path is missing."_s;
        const QString modelPath = requiredText(call, key::modelPath, missing);
        const QString audioPath = requiredText(call, key::audioPath, missing);
        const QString language = textArgument(call, key::language).value_or(u"auto"_s);
        try {
            co_return Value(co_await m_services.parakeet.transcribe(modelPath, audioPath, language));
        } catch (const std::exception &error) {
            throw PlatformException(u"parakeet_transcription_failed"_s, QString::fromUtf8(error.what()));
        }
    }
    throw MissingPluginException(name, m_channel.name());
}

QCoro::Task<Value> QuilloryCoordinator::downloadParakeetModel(QString directory) {
    if (m_parakeetDownloading)
        throw PlatformException(u"download_in_progress"_s, u"The Parakeet model is already downloading."_s);
    m_parakeetDownloading = true;
    const QPointer<QuilloryCoordinator> self(this);
    const QPointer<MethodChannel> channel(&m_channel);
    // The service reports from its own thread; each fraction hops to the main thread.
    auto onProgress = [self, channel](double fraction) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, channel, fraction] {
                if (self) sendWithoutReply(channel, method::parakeetDownloadProgress, ValueMap{{key::fraction, Value(fraction)}});
            },
            Qt::QueuedConnection);
    };
    std::optional<QString> failure;
    try {
        co_await m_services.parakeet.downloadAndPreload(directory, std::move(onProgress));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (self) m_parakeetDownloading = false;
    if (failure) throw PlatformException(u"parakeet_download_failed"_s, *failure);
    co_return Value();
}

Value QuilloryCoordinator::availableStorage(const QString &path) const {
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(path).constData(), &volume) != 0)
        throw PlatformException(u"storage_check_failed"_s, QString::fromLocal8Bit(std::strerror(errno)));
    if (volume.f_frsize == 0)
        throw PlatformException(u"storage_unavailable"_s, u"Available storage could not be determined."_s);
    return Value(qint64(volume.f_bavail) * qint64(volume.f_frsize));
}

void QuilloryCoordinator::configure(const ValueMap &arguments) {
    const auto configuration = protocol::ConfigureArguments::fromMap(arguments);
    if (configuration.styleId) m_activeStyleId = *configuration.styleId;
    if (configuration.styleName) m_activeStyleName = *configuration.styleName;
    if (configuration.prompt) m_activePrompt = *configuration.prompt;
    if (configuration.requireOnDeviceSpeech) m_requireOnDeviceSpeech = *configuration.requireOnDeviceSpeech;
    if (configuration.automaticallyPaste) m_automaticallyPaste = *configuration.automaticallyPaste;
    if (configuration.cleanupModelId) m_activeCleanupModelId = *configuration.cleanupModelId;
    if (configuration.cleanupModelName) m_activeCleanupModelName = *configuration.cleanupModelName;
    if (configuration.transcriptionModelId) m_activeTranscriptionModelId = *configuration.transcriptionModelId;
    if (configuration.transcriptionLanguage) m_activeTranscriptionLanguage = *configuration.transcriptionLanguage;
    if (!configuration.dictationShortcut || !configuration.noteShortcut) return;
    const auto dictation = ShortcutBinding::tryFromMap(*configuration.dictationShortcut);
    const auto note = ShortcutBinding::tryFromMap(*configuration.noteShortcut);
    if (!dictation || !note) return;
    if (m_services.hotKeys.updateMainShortcuts(*dictation, *note))
        Q_EMIT shortcutsChanged(dictation->displayName(), note->displayName());
}

ValueMap QuilloryCoordinator::statusPayload() {
    const QLocale system = QLocale::system();
    const QString locale = SpeechLocaleSelection::localeIdentifier(
        m_activeTranscriptionLanguage, m_services.inputSources.currentInputSourceLanguages(), system.name(),
        system.uiLanguages());
    const auto recognizer = m_services.recognition.recognizerFor(locale);
    return {
        {key::microphone, Value(m_services.permissions.microphoneStatus())},
        {key::speech, Value(m_services.permissions.speechStatus())},
        {key::accessibility, Value(m_services.permissions.accessibilityStatus())},
        {key::foundationModel, Value(m_cleaner.availabilityDescription())},
        {key::onDeviceSpeech, Value(recognizer && recognizer->supportsOnDeviceRecognition())},
        {key::dictationShortcut, Value(dictationShortcutName())},
        {key::noteShortcut, Value(noteShortcutName())},
    };
}

QString QuilloryCoordinator::dictationShortcutName() const {
    return m_services.hotKeys.dictationShortcut().displayName();
}

QString QuilloryCoordinator::noteShortcutName() const { return m_services.hotKeys.noteShortcut().displayName(); }

// ------------------------------------------------------- the recording machine

bool QuilloryCoordinator::recordingActive() const {
    return m_isRecording || m_services.recorder.hasActiveRecording();
}

void QuilloryCoordinator::toggle(const QString &mode) {
    if (recordingActive()) {
        stopRecording();
    } else if (m_isProcessing) {
        emitEvent(protocol::capturePhaseName(protocol::CapturePhase::processing), std::nullopt, stillPolishing);
    } else {
        startRecording(mode, false);
    }
}

void QuilloryCoordinator::handleHotKey(HotKeyAction action) {
    switch (action.identifier) {
    case HotKeyAction::dictation:
    case HotKeyAction::note:
        if (action.isPressed) {
            beginHeldShortcut(action.identifier, action.identifier == HotKeyAction::dictation ? dictationMode : noteMode);
        } else if (m_activeHeldShortcut == action.identifier) {
            m_activeHeldShortcut.reset();
            stopRecording();
        }
        break;
    case HotKeyAction::escapeWhileRecording:
        if (action.isPressed) cancelRecording();
        break;
    case HotKeyAction::chooseOriginal:
    case HotKeyAction::chooseCleaned:
        if (action.isPressed) chooseTranscriptVersion(action.identifier == HotKeyAction::chooseCleaned);
        break;
    case HotKeyAction::escapeWhileChoosing:
        if (action.isPressed) cancelTranscriptVersionSelection();
        break;
    default:
        break;
    }
}

void QuilloryCoordinator::beginHeldShortcut(quint32 identifier, const QString &mode) {
    if (m_services.shortcutCapture.isCapturing()) return;
    // A held shortcut never stops a recording and never reports "processing".
    if (m_activeHeldShortcut || recordingActive() || m_isProcessing) return;
    if (startRecording(mode, true)) m_activeHeldShortcut = identifier;
}

bool QuilloryCoordinator::startRecording(const QString &mode, bool heldShortcut) {
    const QString permissionRequired = protocol::capturePhaseName(protocol::CapturePhase::permissionRequired);
    if (m_activeTranscriptionModelId == protocol::id::systemSpeechModel &&
        m_services.permissions.speechStatus() != u"authorized"_s) {
        emitEvent(permissionRequired, std::nullopt,
                  u"%1's English model is missing. Install the Debian package %2, or download Parakeet in Settings."_s.arg(
                      wording::systemRecognizerName(), wording::systemRecognizerPackage()));
        return false;
    }
    if (m_services.permissions.microphoneStatus() != u"authorized"_s) {
        emitEvent(permissionRequired, std::nullopt,
                  u"No microphone was found. Connect one, or choose it as the input in the sound settings."_s);
        return false;
    }
    if (mode == dictationMode && m_automaticallyPaste && m_services.permissions.accessibilityStatus() != u"authorized"_s) {
        emitEvent(permissionRequired, std::nullopt,
                  u"Typing into other apps needs XTest, which this display does not offer. Turn off automatic insertion "
                  u"in Settings to keep the text on the clipboard."_s);
        return false;
    }

    const auto frontmost = m_services.workspace.frontmostApplication();
    m_targetApplication.reset();
    if (mode == dictationMode && frontmost && frontmost->pid != QCoreApplication::applicationPid())
        m_targetApplication = frontmost;
    m_activeMode = mode;
    const QUuid session = QUuid::createUuid();
    m_activeRecordingSessionId = session;
    m_activeRecordingTranscriptionModelId = m_activeTranscriptionModelId;
    m_transcriptionStartedAt.reset();
    m_transcriptionDurationMs = 0;
    m_cleanupDurationMs = 0;
    m_isRecording = true;

    if (mode == noteMode) {
        m_indicator->show(screenFor(frontmost), u"Recording note"_s,
                          heldShortcut ? u"Release "_s + noteShortcutName() + u" to finish"_s : u"Use Stop to finish"_s);
    } else {
        m_indicator->show(screenFor(m_targetApplication), u"Listening"_s, u"Esc to cancel"_s);
    }
    Q_EMIT recordingStateChanged(true);
    QString message;
    if (mode == noteMode) {
        message = heldShortcut ? u"Recording a voice note… Release "_s + noteShortcutName() + u" to finish."_s
                               : u"Recording a voice note… Use the Stop button to finish."_s;
    } else {
        message = heldShortcut
                      ? u"Listening… Release "_s + dictationShortcutName() + u" to finish or press Esc to cancel."_s
                      : u"Listening… Use the Stop button to finish or press Esc to cancel."_s;
    }
    emitEvent(protocol::capturePhaseName(protocol::CapturePhase::recording), QString(), message,
              {{key::mode, Value(mode)}, {key::heldShortcut, Value(heldShortcut)}});

    const QPointer<QuilloryCoordinator> self(this);
    const QString modelId = m_activeRecordingTranscriptionModelId;
    auto onPartial = [self, session, mode](const QString &transcript) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, session, mode, transcript] {
                if (!self || self->m_activeRecordingSessionId != session || !self->m_isRecording) return;
                self->emitEvent(protocol::capturePhaseName(protocol::CapturePhase::recording), transcript, std::nullopt,
                                {{key::mode, Value(mode)}});
            },
            Qt::QueuedConnection);
    };
    auto onComplete = [self, session, modelId](const SystemSpeechRecorder::Outcome &outcome) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(), [self, session, modelId, outcome] { if (self) self->recordingCompleted(outcome, session, modelId); },
            Qt::QueuedConnection);
    };
    try {
        m_services.recorder.start(m_activeRecordingTranscriptionModelId == protocol::id::systemSpeechModel,
                                  m_requireOnDeviceSpeech, m_activeTranscriptionLanguage, std::move(onPartial),
                                  std::move(onComplete));
    } catch (const std::exception &error) {
        cancelRecordingLimit();
        m_activeRecordingSessionId.reset();
        m_isRecording = false;
        m_services.hotKeys.setRecordingCancellationEnabled(false);
        m_indicator->hide();
        Q_EMIT recordingStateChanged(false);
        emitEvent(protocol::capturePhaseName(protocol::CapturePhase::error), std::nullopt, QString::fromUtf8(error.what()));
        return false;
    }
    if (mode == dictationMode) m_services.hotKeys.setRecordingCancellationEnabled(true);
    scheduleRecordingLimit();
    return true;
}

QString QuilloryCoordinator::transcribingMessage(const QString &modelId) const {
    if (modelId == protocol::id::systemSpeechModel) {
        return u"Finishing the %1 transcript…"_s.arg(wording::systemRecognizerName());
    }
    if (modelId == protocol::id::parakeetModel) return u"Preparing audio for Parakeet…"_s;
    return u"Preparing audio for Whisper…"_s;
}

void QuilloryCoordinator::stopRecording(const std::optional<QString> &message) {
    if (!recordingActive()) return;
    // Asked to stop already; the recorder is finishing.
    if (!m_isRecording && m_services.recorder.hasActiveRecording()) return;
    cancelRecordingLimit();
    m_isRecording = false;
    m_isProcessing = true;
    m_services.hotKeys.setRecordingCancellationEnabled(false);
    m_indicator->setTexts(u"Polishing"_s, u"Please wait"_s);
    Q_EMIT recordingStateChanged(false);
    emitEvent(protocol::capturePhaseName(protocol::CapturePhase::transcribing), std::nullopt,
              message.value_or(transcribingMessage(m_activeRecordingTranscriptionModelId)));
    m_transcriptionStartedAt = Clock::now();
    m_services.recorder.stop();
}

void QuilloryCoordinator::cancelRecording() {
    if (!recordingActive() || m_activeMode != dictationMode) return;
    cancelRecordingLimit();
    m_isRecording = false;
    m_isProcessing = false;
    m_services.hotKeys.setRecordingCancellationEnabled(false);
    m_indicator->hide();
    m_services.recorder.cancel();
    m_activeRecordingSessionId.reset();
    m_activeHeldShortcut.reset();
    m_targetApplication.reset();
    Q_EMIT recordingStateChanged(false);
    emitEvent(protocol::capturePhaseName(protocol::CapturePhase::idle), QString(), dictationCanceled);
}

void QuilloryCoordinator::scheduleRecordingLimit() { m_recordingLimit.start(); }

void QuilloryCoordinator::cancelRecordingLimit() { m_recordingLimit.stop(); }

void QuilloryCoordinator::chooseTranscriptVersion(bool useCleaned) {
    if (!m_versionSelectionHandler) return;
    const VersionHandler handler = std::exchange(m_versionSelectionHandler, nullptr);
    m_versionSelectionCancellationHandler = nullptr;
    m_services.hotKeys.setVersionSelectionEnabled(false);
    m_overlay->hide();
    handler(useCleaned);
}

void QuilloryCoordinator::cancelTranscriptVersionSelection() {
    if (!m_versionSelectionCancellationHandler) return;
    const auto handler = std::exchange(m_versionSelectionCancellationHandler, nullptr);
    m_versionSelectionHandler = nullptr;
    m_services.hotKeys.setVersionSelectionEnabled(false);
    m_overlay->hide();
    handler();
}

void QuilloryCoordinator::prepareForTermination(std::function<void()> completion) {
    m_services.shortcutCapture.resolve(std::nullopt);
    cancelRecordingLimit();
    if (m_parakeetDownloading) m_services.parakeet.cancelDownload();
    m_versionSelectionHandler = nullptr;
    m_versionSelectionCancellationHandler = nullptr;
    m_services.hotKeys.setRecordingCancellationEnabled(false);
    m_services.hotKeys.setVersionSelectionEnabled(false);
    m_indicator->hide();
    m_overlay->hide();
    m_services.player.stop();
    m_services.recorder.cancel();
    m_activeRecordingSessionId.reset();
    m_activeHeldShortcut.reset();
    m_targetApplication.reset();
    m_isRecording = false;
    m_isProcessing = false;
    Q_EMIT recordingStateChanged(false);
    askLibraryToTerminate(&m_channel, std::move(completion));
}

void QuilloryCoordinator::emitEvent(const QString &phase, const std::optional<QString> &transcript,
                                    const std::optional<QString> &message, const ValueMap &extra) {
    ValueMap event{{key::phase, Value(phase)}, {key::recordingActive, Value(m_isRecording)}};
    if (transcript) event[key::transcript] = Value(*transcript);
    if (message) event[key::message] = Value(*message);
    for (const auto &[name, value] : extra) event[name] = value;
    sendWithoutReply(&m_channel, method::nativeEvent, std::move(event));
}

QScreen *QuilloryCoordinator::screenFor(const std::optional<RunningApplication> &application) {
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!application) return primary;
    const auto position = m_services.workspace.windowPosition(*application);
    if (!position) return primary;
    for (QScreen *screen : QGuiApplication::screens()) {
        // The desktop reports physical pixels; screens know their own scale.
        const QRect geometry = screen->geometry();
        const QRect physical(geometry.topLeft(), geometry.size() * screen->devicePixelRatio());
        if (physical.contains(*position)) return screen;
    }
    return primary;
}

qint64 QuilloryCoordinator::elapsedMillisecondsSince(Clock::time_point start) const {
    return std::llround(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

QString QuilloryCoordinator::formatTiming(qint64 milliseconds) {
    if (milliseconds > 999) return QString::asprintf("%.2fs", double(milliseconds) / 1000.0);
    return QString::number(milliseconds) + u"ms"_s;
}

}  // namespace quillory::host
