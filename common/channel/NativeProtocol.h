#pragma once

// The vocabulary of the native channel "com.tallowmere.quillory/native": every
// method name, argument key and reply key the program and the library exchange,
// and the ids both sides use. Both sides spell the protocol through this header
// only: each of its records (an argument or a reply with its map form) lives in
// a file of its own, and this header includes them all.

#include "channel/CaptureEvent.h"
#include "channel/CapturePhase.h"
#include "channel/ConfigureArguments.h"
#include "channel/LocalCleanupReply.h"
#include "channel/LocalCleanupRequest.h"
#include "channel/LocalTranscriptionReply.h"
#include "channel/LocalTranscriptionRequest.h"
#include "channel/PermissionReport.h"
#include "channel/PermissionStatus.h"
#include "channel/ShortcutBinding.h"
#include "channel/ShortcutCaptureResult.h"
#include "channel/TranscribeWithParakeetArguments.h"
#include "channel/Value.h"

#include <QString>

namespace quillory::protocol {

inline const QString channelName = QStringLiteral("com.tallowmere.quillory/native");

// Methods the library calls on the program.
namespace method {
inline const QString bootstrap = QStringLiteral("bootstrap");
inline const QString permissionStatus = QStringLiteral("permissionStatus");
inline const QString configure = QStringLiteral("configure");
inline const QString toggleRecording = QStringLiteral("toggleRecording");
inline const QString stopRecording = QStringLiteral("stopRecording");
inline const QString cancelRecording = QStringLiteral("cancelRecording");
inline const QString captureShortcut = QStringLiteral("captureShortcut");
inline const QString cancelShortcutCapture = QStringLiteral("cancelShortcutCapture");
inline const QString requestPermission = QStringLiteral("requestPermission");
inline const QString openPermissionSettings = QStringLiteral("openPermissionSettings");
inline const QString showWindow = QStringLiteral("showWindow");
inline const QString revealPath = QStringLiteral("revealPath");
inline const QString quitApp = QStringLiteral("quitApp");
inline const QString playAudio = QStringLiteral("playAudio");
inline const QString stopAudio = QStringLiteral("stopAudio");
inline const QString availableStorage = QStringLiteral("availableStorage");
inline const QString chooseGgufModelFile = QStringLiteral("chooseGgufModelFile");
inline const QString isParakeetModelInstalled = QStringLiteral("isParakeetModelInstalled");
inline const QString downloadParakeetModel = QStringLiteral("downloadParakeetModel");
inline const QString cancelParakeetModelDownload = QStringLiteral("cancelParakeetModelDownload");
inline const QString preloadParakeetModel = QStringLiteral("preloadParakeetModel");
inline const QString unloadParakeetModel = QStringLiteral("unloadParakeetModel");
inline const QString transcribeWithParakeet = QStringLiteral("transcribeWithParakeet");

// Methods the program calls on the library.
inline const QString nativeEvent = QStringLiteral("nativeEvent");
inline const QString localModelTranscription = QStringLiteral("localModelTranscription");
inline const QString localModelCleanup = QStringLiteral("localModelCleanup");
inline const QString prepareForTermination = QStringLiteral("prepareForTermination");
inline const QString parakeetDownloadProgress = QStringLiteral("parakeetDownloadProgress");
}  // namespace method

// Argument and reply keys.
namespace key {
inline const QString mode = QStringLiteral("mode");
inline const QString kind = QStringLiteral("kind");
inline const QString type = QStringLiteral("type");
inline const QString path = QStringLiteral("path");
inline const QString modelPath = QStringLiteral("modelPath");
inline const QString audioPath = QStringLiteral("audioPath");
inline const QString language = QStringLiteral("language");
inline const QString fraction = QStringLiteral("fraction");
inline const QString valid = QStringLiteral("valid");
inline const QString message = QStringLiteral("message");
inline const QString keyCode = QStringLiteral("keyCode");
inline const QString modifiers = QStringLiteral("modifiers");
inline const QString keyLabel = QStringLiteral("keyLabel");

// configure
inline const QString styleId = QStringLiteral("styleId");
inline const QString styleName = QStringLiteral("styleName");
inline const QString prompt = QStringLiteral("prompt");
inline const QString requireOnDeviceSpeech = QStringLiteral("requireOnDeviceSpeech");
inline const QString automaticallyPaste = QStringLiteral("automaticallyPaste");
inline const QString cleanupModelId = QStringLiteral("cleanupModelId");
inline const QString cleanupModelName = QStringLiteral("cleanupModelName");
inline const QString transcriptionModelId = QStringLiteral("transcriptionModelId");
inline const QString transcriptionLanguage = QStringLiteral("transcriptionLanguage");
inline const QString dictationShortcut = QStringLiteral("dictationShortcut");
inline const QString noteShortcut = QStringLiteral("noteShortcut");

// the status map of bootstrap and permissionStatus
inline const QString microphone = QStringLiteral("microphone");
inline const QString speech = QStringLiteral("speech");
inline const QString accessibility = QStringLiteral("accessibility");
inline const QString foundationModel = QStringLiteral("foundationModel");
inline const QString onDeviceSpeech = QStringLiteral("onDeviceSpeech");

// nativeEvent
inline const QString phase = QStringLiteral("phase");
inline const QString transcript = QStringLiteral("transcript");
inline const QString finalText = QStringLiteral("finalText");
inline const QString durationMs = QStringLiteral("durationMs");
inline const QString transcriptionDurationMs = QStringLiteral("transcriptionDurationMs");
inline const QString cleanupDurationMs = QStringLiteral("cleanupDurationMs");
inline const QString totalTokens = QStringLiteral("totalTokens");
inline const QString tokensPerSecond = QStringLiteral("tokensPerSecond");
inline const QString modelUsed = QStringLiteral("modelUsed");
inline const QString recordingActive = QStringLiteral("recordingActive");
inline const QString heldShortcut = QStringLiteral("heldShortcut");
inline const QString inserted = QStringLiteral("inserted");
inline const QString createdAt = QStringLiteral("createdAt");

// localModelTranscription / localModelCleanup
inline const QString modelId = QStringLiteral("modelId");
inline const QString modelName = QStringLiteral("modelName");
inline const QString success = QStringLiteral("success");
inline const QString text = QStringLiteral("text");
inline const QString error = QStringLiteral("error");
}  // namespace key

// Ids both sides use. Model ids other than these two name catalog models.
namespace id {
// The system's speech recognizer (on Linux: PocketSphinx) as transcription model.
inline const QString systemSpeechModel = QStringLiteral("apple-speech");
// The system's on-device foundation model as cleanup model (none exists on Linux).
inline const QString systemCleanupModel = QStringLiteral("apple-foundation");
// The catalog model the program runs itself rather than the library.
inline const QString parakeetModel = QStringLiteral("parakeet-tdt-0.6b-v3-coreml");
// The style that turns cleanup off, and the style used when the chosen one is gone.
inline const QString noCleanupStyle = QStringLiteral("none");
inline const QString defaultStyle = QStringLiteral("clear");
}  // namespace id

// The permission kinds of requestPermission and openPermissionSettings (the "type" argument).
namespace permission {
inline const QString microphone = QStringLiteral("microphone");
inline const QString speech = QStringLiteral("speech");
inline const QString accessibility = QStringLiteral("accessibility");
inline const QString appleIntelligence = QStringLiteral("appleIntelligence");
}  // namespace permission

}  // namespace quillory::protocol
