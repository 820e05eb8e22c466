#include "recording/SystemSpeechRecorder.h"

#include "platform/AudioInput.h"
#include "platform/InputSourceLanguages.h"
#include "platform/SpeechRecognizer.h"
#include "quillory/PrivateFiles.h"
#include "recording/RecordingTap.h"
#include "recording/SpeechLocaleSelection.h"
#include "recording/WavFileWriter.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <exception>

namespace quillory::host {

using namespace Qt::StringLiterals;

SystemSpeechRecorder::SystemSpeechRecorder(AudioInput &audioInput, SpeechRecognition &recognition,
                                           InputSourceLanguages &inputSources, QString recordingsDirectory,
                                           QObject *parent)
    : QObject(parent),
      m_audioInput(audioInput),
      m_recognition(recognition),
      m_inputSources(inputSources),
      m_recordingsDirectory(std::move(recordingsDirectory)),
      m_tap(std::make_shared<RecordingTap>(this)) {
    m_finalResultTimeout.setSingleShot(true);
    m_finalResultTimeout.setInterval(finalResultTimeoutMilliseconds);
    connect(&m_finalResultTimeout, &QTimer::timeout, this, &SystemSpeechRecorder::handleFinalResultTimeout);
}

SystemSpeechRecorder::~SystemSpeechRecorder() {
    m_tap->detach();
    cleanUp();
}

void SystemSpeechRecorder::start(bool useSystemSpeech, bool requiresOnDeviceRecognition,
                                 const QString &transcriptionLanguage, PartialHandler onPartial,
                                 CompletionHandler onComplete) {
    const QLocale system = QLocale::system();
    const QString locale = SpeechLocaleSelection::localeIdentifier(
        transcriptionLanguage, m_inputSources.currentInputSourceLanguages(), system.name(), system.uiLanguages());

    // There is no whole-file analyzer here, so live recognition must be possible.
    std::unique_ptr<SpeechRecognizer> recognizer;
    if (useSystemSpeech) {
        recognizer = m_recognition.recognizerFor(locale);
        if (!recognizer || !recognizer->isAvailable()) {
            throw SpeechRecorderError(SpeechRecorderError::Case::RecognizerUnavailable);
        }
        if (requiresOnDeviceRecognition && !recognizer->supportsOnDeviceRecognition()) {
            throw SpeechRecorderError(SpeechRecorderError::Case::OnDeviceUnavailable);
        }
    }

    cleanUp();
    m_recognizer = std::move(recognizer);
    m_requiresOnDeviceRecognition = requiresOnDeviceRecognition;
    m_transcriptionLocale = locale;
    m_onPartial = std::move(onPartial);
    m_onComplete = std::move(onComplete);
    m_hasCompleted = false;
    m_isStopping = false;
    m_transcriptBuffer = {};
    m_startedAt = QDateTime::currentDateTime();
    m_stoppedAt = {};
    m_audioPath.clear();

    try {
        PrivateFiles::makeFolder(m_recordingsDirectory);
        m_audioPath = m_recordingsDirectory + u"/voice-"_s +
                      m_startedAt.toString(u"yyyyMMdd-HHmmss-zzz"_s) + u".wav"_s;
        m_tap->setFile(std::make_unique<WavFileWriter>(m_audioPath));
        startRecognitionSegment();
        const std::weak_ptr<RecordingTap> tap = m_tap;
        try {
            m_audioInput.start([tap](std::span<const qint16> samples) {
                if (const auto alive = tap.lock()) alive->deliver(samples);
            }, [tap, this] {
                if (const auto alive = tap.lock()) alive->post([this] { handleInputFailure(); });
            });
        } catch (const std::exception &) {
            throw SpeechRecorderError(SpeechRecorderError::Case::AudioInputUnavailable);
        }
        m_inputTapInstalled = true;
    } catch (...) {
        // A start that fails leaves nothing behind: no callbacks, no file.
        cleanUp();
        m_onPartial = nullptr;
        if (!m_audioPath.isEmpty()) QFile::remove(m_audioPath);
        m_audioPath.clear();
        m_startedAt = {};
        throw;
    }
}

void SystemSpeechRecorder::stop() {
    if (!hasActiveRecording() || m_isStopping) return;
    m_isStopping = true;
    m_stoppedAt = QDateTime::currentDateTime();
    m_audioInput.stop();
    m_inputTapInstalled = false;
    m_tap->setRequest(nullptr);
    if (m_recognitionRequest) m_recognitionRequest->endAudio();
    closeFile();
    if (!m_recognizer) {
        completeSuccessfully();
        return;
    }
    m_finalResultTimeout.start();
}

void SystemSpeechRecorder::cancel() {
    if (m_hasCompleted) return;
    m_hasCompleted = true;
    const QString path = m_audioPath;
    cleanUp();
    m_audioPath.clear();
    m_startedAt = {};
    m_stoppedAt = {};
    m_transcriptBuffer = {};
    if (!path.isEmpty()) QFile::remove(path);
}

bool SystemSpeechRecorder::hasActiveRecording() const {
    return !m_hasCompleted && m_startedAt.isValid() && m_onComplete;
}

void SystemSpeechRecorder::startRecognitionSegment() {
    if (!m_recognizer || m_hasCompleted) return;
    m_recognitionGeneration = QUuid::createUuid();
    if (m_recognitionRequest) m_recognitionRequest->cancel();
    // The handlers run on the recognizer's thread and hold the tap weakly: the
    // request they belong to is itself held by the tap.
    const std::weak_ptr<RecordingTap> tap = m_tap;
    const QUuid generation = m_recognitionGeneration;
    m_recognitionRequest = m_recognizer->startRequest(
        [tap, generation, this](const SpeechRecognitionResult &result) {
            if (const auto alive = tap.lock()) {
                alive->post([this, generation, result] { handleRecognition(generation, result, std::nullopt); });
            }
        },
        [tap, generation, this](const QString &description) {
            if (const auto alive = tap.lock()) {
                alive->post([this, generation, description] { handleRecognition(generation, std::nullopt, description); });
            }
        });
    if (!m_isStopping) m_tap->setRequest(m_recognitionRequest);
}

void SystemSpeechRecorder::handleRecognition(const QUuid &generation,
                                             const std::optional<SpeechRecognitionResult> &result,
                                             const std::optional<QString> &error) {
    if (m_hasCompleted || generation != m_recognitionGeneration) return;  // an abandoned segment
    if (result) {
        const QString transcript = m_transcriptBuffer.update(result->text, result->pieces, result->isFinal);
        if (m_onPartial) m_onPartial(transcript);
        if (!result->isFinal) return;
        // A final result while capturing: the recognizer ended its request after
        // a pause, and capture simply goes on in a new one.
        if (m_isStopping) {
            completeSuccessfully();
        } else {
            startRecognitionSegment();
        }
        return;
    }
    if (!error || m_isStopping) return;  // while stopping, the time-out finishes the recording
    if (m_audioInput.isRunning()) {
        m_transcriptBuffer.finalizeCurrentSegment();
        startRecognitionSegment();
    } else {
        completeSuccessfully();
    }
}

void SystemSpeechRecorder::handleInputFailure() {
    // The device or the sound server went away: what was recorded stays on disk.
    if (!hasActiveRecording() || m_isStopping) return;
    m_stoppedAt = QDateTime::currentDateTime();
    closeFile();
    complete(SpeechRecorderError(SpeechRecorderError::Case::AudioInputUnavailable));
}

void SystemSpeechRecorder::handleFinalResultTimeout() {
    if (m_hasCompleted) return;
    m_transcriptBuffer.finalizeCurrentSegment();
    completeSuccessfully();
}

void SystemSpeechRecorder::completeSuccessfully() {
    if (m_audioPath.isEmpty() || !m_startedAt.isValid()) return;
    const QDateTime stoppedAt = m_stoppedAt.isValid() ? m_stoppedAt : QDateTime::currentDateTime();
    const qint64 duration = m_startedAt.msecsTo(stoppedAt);
    complete(SpeechRecording{m_transcriptBuffer.transcript(), m_audioPath, duration, m_startedAt});
}

void SystemSpeechRecorder::complete(const Outcome &outcome) {
    if (m_hasCompleted) return;
    m_hasCompleted = true;
    m_finalResultTimeout.stop();
    CompletionHandler completion = std::move(m_onComplete);
    cleanUp();
    // The recorder is idle again when the handler runs.
    if (completion) completion(outcome);
}

void SystemSpeechRecorder::closeFile() { m_tap->takeFile().reset(); }

void SystemSpeechRecorder::cleanUp() {
    m_audioInput.stop();
    m_inputTapInstalled = false;
    m_tap->setRequest(nullptr);
    if (m_recognitionRequest) m_recognitionRequest->cancel();
    m_recognitionRequest.reset();
    m_recognizer.reset();
    closeFile();
    m_onPartial = nullptr;
    m_onComplete = nullptr;
    m_isStopping = false;
    m_finalResultTimeout.stop();
}

}  // namespace quillory::host
