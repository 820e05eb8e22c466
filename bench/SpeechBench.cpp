// Measurements behind bench/run speech, against the PulseAudio server in
// $PULSE_SERVER whose default source hears what paplay plays:
//   speech_bench live PASSAGE
//       CPU seconds this process spends recording and recognizing PASSAGE live,
//       from the recorder's start to its completion, and the passage's length
//   speech_bench latency UTTERANCE RUNS
//       median milliseconds from stop() to the completion with the final
//       transcript, each run after UTTERANCE has been played
//   speech_bench parakeet MODEL AUDIO RUNS THREADS
//       median seconds of a model load plus one transcription through the
//       Parakeet service on whisper.cpp, after one run that is not counted
#include "BenchMain.h"
#include "models/LocalModelDescriptor.h"
#include "models/ModelMetadata.h"
#include "io/Sha256File.h"
#include "platform/InputSourceLanguages.h"
#include "platform/pocketsphinx/PocketSphinxRecognition.h"
#include "platform/pulseaudio/PulseAudioInput.h"
#include "platform/whispercpp/WhisperParakeetSpeechKit.h"
#include "parakeet/LocalParakeetTranscriptionService.h"
#include "recording/SystemSpeechRecorder.h"

#include "channel/NativeProtocol.h"
#include "quillory/AudioFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <sys/resource.h>

using namespace quillory;
using namespace quillory::host;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class EnglishKeyboard : public InputSourceLanguages {
public:
    QStringList currentInputSourceLanguages() override { return {u"en-US"_s}; }
};

// One recorder on the real sound server and PocketSphinx, recording into a scratch folder.
class LiveRecorder : public QObject {
    Q_OBJECT
public:
    QCoro::Task<> start() {
        m_outcome.reset();
        m_recorder.start(true, true, u"en"_s, [](const QString &) {}, [this](const SystemSpeechRecorder::Outcome &outcome) {
            m_outcome = outcome;
            Q_EMIT completed();
        });
        co_return;
    }
    // Plays the file into the sound server and returns when it has been played.
    QCoro::Task<> play(QString path) {
        QProcess player;
        player.start(u"paplay"_s, {path});
        co_await qCoro(player).waitForFinished(120s);
        if (player.exitCode() != 0) throw std::runtime_error("paplay failed");
    }
    // Stops and returns the seconds until the completion.
    QCoro::Task<double> stop() {
        QElapsedTimer clock;
        clock.start();
        m_recorder.stop();
        if (!m_outcome) co_await qCoro(this, &LiveRecorder::completed);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        if (auto *error = std::get_if<SpeechRecorderError>(&*m_outcome)) throw std::runtime_error(error->what());
        co_return seconds;
    }
    QString transcript() const { return std::get<SpeechRecording>(*m_outcome).transcript; }

Q_SIGNALS:
    void completed();

private:
    QTemporaryDir m_directory;
    PulseAudioInput m_input;
    PocketSphinxRecognition m_recognition;
    EnglishKeyboard m_keyboard;
    SystemSpeechRecorder m_recorder{m_input, m_recognition, m_keyboard, m_directory.filePath(u"Recordings"_s)};
    std::optional<SystemSpeechRecorder::Outcome> m_outcome;
};

QCoro::Task<> pause(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QCoro::Task<int> live(QString passage) {
    LiveRecorder recorder;
    const double before = cpuSeconds();
    co_await recorder.start();
    co_await recorder.play(passage);
    co_await pause(300ms);  // the sound server's latency
    co_await recorder.stop();
    const double cpu = cpuSeconds() - before;
    const AudioFiles::Format format = AudioFiles::formatOf(passage);
    std::printf("cpu_seconds %.4f\naudio_seconds %.4f\ntranscript %s\n", cpu,
                double(format.frames) / format.sampleRate, recorder.transcript().toUtf8().constData());
    co_return 0;
}

QCoro::Task<int> latency(QString utterance, int runs) {
    LiveRecorder recorder;
    QList<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        co_await recorder.start();
        co_await recorder.play(utterance);
        // Stopped as soon as the speech has been played, as a user lets go of
        // the shortcut: the recognizer still has the end of it to decode.
        milliseconds << 1000.0 * co_await recorder.stop();
        if (recorder.transcript().isEmpty()) throw std::runtime_error("no transcript");
    }
    std::printf("stop_to_final_ms %.2f\n", median(milliseconds));
    co_return 0;
}

QCoro::Task<int> parakeet(QString model, QString audio, int runs, int threads) {
    // The model installed the way the downloader leaves it.
    QTemporaryDir support;
    const QString directory = support.filePath(u"Models/parakeet-tdt-0.6b-v3"_s);
    const HostedFile file{.modelId = protocol::id::parakeetModel, .displayName = u"Parakeet"_s,
                          .repository = u"ggml-org/parakeet-GGUF"_s, .filename = u"parakeet-tdt-0.6b-v3-f16.bin"_s,
                          .sizeBytes = QFileInfo(model).size()};
    QDir().mkpath(directory);
    const QString installed = directory + u'/' + file.filename;
    if (!QFile::copy(model, installed)) throw std::runtime_error("cannot copy the model");
    const LocalModelDescriptor descriptor{.modelId = file.modelId, .repository = file.repository,
                                          .filename = file.filename, .sizeBytes = file.sizeBytes,
                                          .sha256 = sha256OfFile(installed)};
    InstallMetadata::forFile(descriptor, installed).write(directory + u"/install.json"_s);

    LocalParakeetTranscriptionService service(std::make_unique<WhisperParakeetSpeechKit>(file, threads));
    QList<double> seconds;
    QString text;
    // The first run also sets up ggml in this process, which parakeet-cli's
    // "total time" does not count: it is left out.
    for (int run = 0; run <= runs; ++run) {
        co_await service.unload();
        QElapsedTimer clock;
        clock.start();
        co_await service.preload(directory);
        text = co_await service.transcribe(directory, audio, u"en"_s);
        if (run > 0) seconds << double(clock.nsecsElapsed()) / 1e9;
    }
    std::printf("quillory_seconds %.4f\ntranscript %s\n", median(seconds), text.toUtf8().constData());
    co_return 0;
}

QCoro::Task<int> command(QStringList arguments) {
    const QString which = arguments.value(0);
    if (which == u"live" && arguments.size() == 2) co_return co_await live(arguments[1]);
    if (which == u"latency" && arguments.size() == 3) co_return co_await latency(arguments[1], arguments[2].toInt());
    if (which == u"parakeet" && arguments.size() == 5) {
        co_return co_await parakeet(arguments[1], arguments[2], arguments[3].toInt(), arguments[4].toInt());
    }
    std::fprintf(stderr, "usage: speech_bench live PASSAGE | latency UTTERANCE RUNS | "
                         "parakeet MODEL AUDIO RUNS THREADS\n");
    co_return 2;
}

}  // namespace

int main(int argc, char *argv[]) { return runBenchmark(argc, argv, command); }

#include "SpeechBench.moc"
