#pragma once

#include "platform/SpeechTranscriptPiece.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <span>

namespace quillory::host {

// One result of a live recognition request: the recognizer's whole current
// guess for the request, with its timed words.
struct SpeechRecognitionResult {
    QString text;
    QList<SpeechTranscriptPiece> pieces;
    bool isFinal = false;
};

// One recognition request fed with audio while it is captured. Its handlers
// run on the recognizer's thread; after a final result or an error the request
// is over.
class SpeechRecognitionRequest {
public:
    using ResultHandler = std::function<void(const SpeechRecognitionResult &)>;
    using ErrorHandler = std::function<void(const QString &description)>;

    virtual ~SpeechRecognitionRequest() = default;
    // 16 kHz mono 16-bit samples; called on the audio thread, never blocks on recognition.
    virtual void append(std::span<const qint16> samples) = 0;
    // No more audio: the recognizer answers with a final result.
    virtual void endAudio() = 0;
    // No handler runs after this returns.
    virtual void cancel() = 0;
};

// A live recognizer for one locale, used for one recording.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual bool isAvailable() const = 0;
    virtual bool supportsOnDeviceRecognition() const = 0;
    virtual std::shared_ptr<SpeechRecognitionRequest> startRequest(SpeechRecognitionRequest::ResultHandler onResult,
                                                                   SpeechRecognitionRequest::ErrorHandler onError) = 0;
};

// The system's speech recognition: a recognizer per locale, if it has one.
class SpeechRecognition {
public:
    virtual ~SpeechRecognition() = default;
    // Nothing when no recognizer serves the locale ("en-GB", "zh-TW").
    virtual std::unique_ptr<SpeechRecognizer> recognizerFor(const QString &localeIdentifier) = 0;
    // Whether the recognizer's model is installed at all.
    virtual bool isInstalled() const = 0;
};

}  // namespace quillory::host
