#pragma once

#include "recording/SpeechRecorderError.h"
#include "recording/SpeechRecording.h"
#include "recording/SpeechTranscriptBuffer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quillory::host {

class AudioInput;
class InputSourceLanguages;
class RecordingTap;
class SpeechRecognition;
class SpeechRecognitionRequest;
class SpeechRecognizer;
struct SpeechRecognitionResult;

// Captures one recording at a time from the default input into a 16 kHz mono
// WAV file in the recordings folder and, when the system recognizer
// transcribes, recognizes it live in restartable segments, merging the results
// into one transcript. Everything here runs on the main thread; the audio and
// the recognizer's results come back to it through the tap.
class SystemSpeechRecorder : public QObject {
    Q_OBJECT

public:
    using PartialHandler = std::function<void(const QString &transcript)>;
    using Outcome = std::variant<SpeechRecording, SpeechRecorderError>;
    using CompletionHandler = std::function<void(const Outcome &outcome)>;

    // How long a stopped recording waits for the recognizer's final result.
    static constexpr int finalResultTimeoutMilliseconds = 3'000;

    SystemSpeechRecorder(AudioInput &audioInput, SpeechRecognition &recognition, InputSourceLanguages &inputSources,
                         QString recordingsDirectory, QObject *parent = nullptr);
    ~SystemSpeechRecorder() override;

    // Starts a recording, or throws (SpeechRecorderError, FileSystemException)
    // and leaves the recorder idle; no handler is then ever called.
    void start(bool useSystemSpeech, bool requiresOnDeviceRecognition, const QString &transcriptionLanguage,
               PartialHandler onPartial, CompletionHandler onComplete);
    // Ends capture; `onComplete` follows exactly once unless cancelled first.
    void stop();
    // Abandons the recording and deletes its file; `onComplete` is never called.
    void cancel();
    bool hasActiveRecording() const;

private:
    void startRecognitionSegment();
    void handleRecognition(const QUuid &generation, const std::optional<SpeechRecognitionResult> &result,
                           const std::optional<QString> &error);
    void handleInputFailure();
    void handleFinalResultTimeout();
    void completeSuccessfully();
    void complete(const Outcome &outcome);
    void closeFile();
    void cleanUp();

    AudioInput &m_audioInput;
    SpeechRecognition &m_recognition;
    InputSourceLanguages &m_inputSources;
    const QString m_recordingsDirectory;
    std::shared_ptr<RecordingTap> m_tap;

    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::shared_ptr<SpeechRecognitionRequest> m_recognitionRequest;
    QUuid m_recognitionGeneration = QUuid::createUuid();
    QString m_audioPath;
    QDateTime m_startedAt;
    QDateTime m_stoppedAt;
    SpeechTranscriptBuffer m_transcriptBuffer;
    bool m_requiresOnDeviceRecognition = true;
    QString m_transcriptionLocale = QStringLiteral("en-US");
    PartialHandler m_onPartial;
    CompletionHandler m_onComplete;
    QTimer m_finalResultTimeout;
    bool m_hasCompleted = false;
    bool m_isStopping = false;
    bool m_inputTapInstalled = false;
};

}  // namespace quillory::host
