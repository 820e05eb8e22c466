/*
 * Runs the recorder end to end against a real PulseAudio server and the PocketSphinx recognizer,
 * without fakes for either. Speech files are played into a null sink, the recorder captures its
 * monitor, and the tests compare the resulting file and transcript with what was played. Callbacks
 * collect into lists, so the tests start, play, wait in the event loop, then stop or cancel and
 * look at the lists and the recordings folder. Further cases take the sound device, the server or
 * the language model away and check the error and what remains on disk.
 */
#include "recording/SystemSpeechRecorder.h"

#include "platform/pocketsphinx/PocketSphinxRecognition.h"
#include "platform/pulseaudio/PulseAudioInput.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/PulseAudioServer.h"
#include "support/SpeechFixtures.h"
#include "support/WavFile.h"
#include "support/fakes/FakeInputSourceLanguages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillory::host {
namespace {

using namespace Qt::StringLiterals;
using test::PulseAudioServer;
using test::WavFile;
namespace fixtures = test::SpeechFixtures;

// The recorder on the real sound server and the real recognizer: speech played
// into a null sink is what its monitor, the default source, hears.
class SystemSpeechRecorderLiveTest : public ::testing::Test {
protected:
    QString recordingsDirectory() const { return m_directory.path() + u"/Recordings"_s; }
    QStringList recordingFiles() const { return QDir(recordingsDirectory()).entryList(QDir::Files); }

    // English is fixed, and on-device recognition is required, so a test chooses just between live
    // recognition and plain recording.
    void start(bool useSystemSpeech) {
        recorder.start(useSystemSpeech, true, u"en"_s, [this](const QString &transcript) {
            partials << transcript;
        }, [this](const SystemSpeechRecorder::Outcome &outcome) { outcomes.push_back(outcome); });
    }

    // Lets the event loop run for a while (the sound server's latency, a pause).
    static void letRun(int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        // Waiting through the event loop, rather than sleeping, lets queued results and errors
        // arrive in the meantime.
        test::waitUntil([&] { return timer.elapsed() >= milliseconds; });
    }

    // Gives an empty optional on a timeout as well as on an error outcome; in the second case the
    // error's text is added to the test's failures, so the caller need only assert the result.
    std::optional<SpeechRecording> awaitRecording() {
        if (!test::waitUntil([this] { return !outcomes.empty(); }, 60'000)) return std::nullopt;
        if (!std::holds_alternative<SpeechRecording>(outcomes.front())) {
            ADD_FAILURE() << "failed: " << std::get<SpeechRecorderError>(outcomes.front()).what();
            return std::nullopt;
        }
        return std::get<SpeechRecording>(outcomes.front());
    }

    // Members are built in this order: the server runs before the input is created, and the
    // directory exists before the recorder's initializer reads its path. Destruction runs
    // backwards, so the recorder goes before the input and recognizer it was given.
    PulseAudioServer server;
    QTemporaryDir m_directory;
    PulseAudioInput input;
    PocketSphinxRecognition recognition;
    FakeInputSourceLanguages inputSources;
    SystemSpeechRecorder recorder{input, recognition, inputSources, recordingsDirectory()};
    QStringList partials;
    std::vector<SystemSpeechRecorder::Outcome> outcomes;
};

// The span from the first to the last sample that is not near silence, in samples.
qsizetype audibleLength(const std::vector<qint16> &samples) {
    // Samples of up to 100 either way count as silence, so faint noise at the ends does not
    // lengthen the span.
    constexpr int threshold = 100;
    const auto loud = [](qint16 sample) { return std::abs(int(sample)) > threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) return 0;
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    // The reverse iterator's distance from rend is the last loud index plus one. With loud samples
    // at 3 and 7 this gives 8 - 3 = 5, both ends included.
    return qsizetype(samples.rend() - last) - qsizetype(first - samples.begin());
}

TEST_F(SystemSpeechRecorderLiveTest, PlayedSpeechIsRecordedInFullAndRecognizedLiveAsWellAsByTheBatchDecoder) {
    ASSERT_TRUE(server.isRunning());
    // All five LibriVox passages with a second of silence after each (half a
    // minute, a hundred words): the decoder's errors on one short passage swing
    // with a few milliseconds more or less of lead-in, over all five they even out.
    std::vector<qint16> samples;
    QStringList reference;
    for (const QString &name : fixtures::libriVoxNames()) {
        const std::vector<qint16> passage = fixtures::samplesOf(fixtures::libriVoxPath(name));
        samples.insert(samples.end(), passage.begin(), passage.end());
        // One second at 16 kHz is 16,000 samples.
        samples.resize(samples.size() + 16'000, 0);
        reference << fixtures::referenceTranscript(name);
    }
    const QString played = m_directory.path() + u"/played.wav"_s;
    ASSERT_TRUE(fixtures::writeWav(played, samples));

    start(true);
    server.startPlaying(played);
    // Playback must be over before the stop, or the end of the speech would be missing from both
    // file and transcript.
    ASSERT_TRUE(test::waitUntil([&] { return !server.playing(); }, 90'000));
    ASSERT_TRUE(server.playedSuccessfully());
    // Counted before the stop, so results that arrive while finishing cannot pass for live ones.
    const qsizetype partialsWhilePlaying = partials.size();
    letRun(500);  // the sound server's latency
    QElapsedTimer sinceStop;
    sinceStop.start();
    recorder.stop();
    const auto recording = awaitRecording();
    ASSERT_TRUE(recording);
    std::cout << "stop to final transcript: " << sinceStop.elapsed() << " ms\n";

    EXPECT_GT(partialsWhilePlaying, 0) << "no live result while the speech played";
    const double live = fixtures::wordErrorRate(reference.join(u' '), recording->transcript);
    const double batch = fixtures::wordErrorRate(reference.join(u' '), fixtures::batchTranscript(played));
    // The limit is relative, because the recognizer makes errors of its own even on the untouched
    // file. If the batch decoder is wrong on 20 % of the words, the live run may reach 25 %.
    EXPECT_LE(live, batch + 5) << "live: " << recording->transcript.toStdString();
    std::cout << "word error rate: live " << live << " %, batch " << batch << " %\n";

    const auto wav = WavFile::read(recording->audioPath);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->format, 1);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->sampleRate, 16'000u);
    EXPECT_EQ(wav->bitsPerSample, 16);
    // Each sample is 16 bits, so two bytes.
    EXPECT_EQ(wav->dataBytes, wav->samples.size() * 2);
    // Within 100 ms: a null sink waking from idle drops the first buffer sent to it.
    const qsizetype recorded = audibleLength(wav->samples);
    // Lengths are compared between the first and last loud sample, because the recording also
    // holds silence from before and after playback.
    const qsizetype original = audibleLength(samples);
    // 1,600 samples are 100 ms at 16 kHz.
    EXPECT_LE(std::abs(recorded - original), 1'600) << "recorded " << recorded << " samples of " << original;
    // Samples become milliseconds here: 480,000 of them are 30,000 ms, so the duration would have
    // to be at least 29,900.
    EXPECT_GE(recording->durationMilliseconds, 1000 * qint64(original) / 16'000 - 100);
}

TEST_F(SystemSpeechRecorderLiveTest, AFileCopiedMidRecordingIsReadableAsFarAsItGot) {
    ASSERT_TRUE(server.isRunning());
    start(false);
    server.startPlaying(fixtures::libriVoxPath(fixtures::libriVoxNames().value(1)));
    ASSERT_TRUE(test::waitUntil([&] { return !server.playing(); }, 60'000));
    // The file is there while recording goes on, before any stop.
    ASSERT_EQ(recordingFiles().size(), 1);
    // What a process killed now would leave behind.
    const QString path = recordingsDirectory() + u'/' + recordingFiles().front();
    const QString copy = m_directory.path() + u"/copy.wav"_s;
    ASSERT_TRUE(QFile::copy(path, copy));
    // The copy lies outside the recordings folder, so cancelling, which deletes the recording,
    // leaves it to be read.
    recorder.cancel();

    const auto wav = WavFile::read(copy);
    ASSERT_TRUE(wav);
    // More than one second of audio must have reached the disk without the recorder having closed
    // the file.
    EXPECT_GT(wav->samples.size(), 16'000u);
    EXPECT_EQ(wav->dataBytes, wav->samples.size() * 2);
}

TEST_F(SystemSpeechRecorderLiveTest, CancelLeavesNoFile) {
    ASSERT_TRUE(server.isRunning());
    start(true);
    server.startPlaying(fixtures::libriVoxPath(fixtures::libriVoxNames().value(1)));
    // Ends at the first live result, so the cancel hits recognition at work; the end of playback
    // is the way out if no result comes.
    ASSERT_TRUE(test::waitUntil([&] { return !partials.isEmpty() || !server.playing(); }, 60'000));
    recorder.cancel();
    // Gives a late result or file write the chance to show up; checking at once would prove
    // little.
    letRun(500);
    EXPECT_TRUE(recordingFiles().isEmpty());
    EXPECT_TRUE(outcomes.empty());
}

struct LostInput {
    std::string name;
    bool killServer;
};

// The shared fixture is a plain one used with TEST_F, so the parameter is mixed in through the
// separate interface.
class SystemSpeechRecorderLostInputTest : public SystemSpeechRecorderLiveTest,
                                          public ::testing::WithParamInterface<LostInput> {};

constexpr const char *microphoneError = "The microphone could not be started. Check that an input device is connected.";

TEST_P(SystemSpeechRecorderLostInputTest, EndsTheRecordingWithTheMicrophoneErrorAndKeepsTheAudio) {
    ASSERT_TRUE(server.isRunning());
    start(true);
    // An idle null sink sends its monitor nothing: play something to record.
    server.startPlaying(fixtures::libriVoxPath(fixtures::libriVoxNames().value(1)));
    const QString path = recordingsDirectory() + u'/' + recordingFiles().value(0);
    // Over 16,000 bytes means about half a second of 16-bit mono audio, so there is something to
    // keep when the input disappears.
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(path).size() > 16'000; }));
    if (GetParam().killServer) {
        server.kill();
    } else {
        ASSERT_TRUE(server.removeNullSink());
    }
    // Nobody calls stop here: the recorder has to notice the loss and finish by itself.
    ASSERT_TRUE(test::waitUntil([this] { return !outcomes.empty(); }));
    ASSERT_TRUE(std::holds_alternative<SpeechRecorderError>(outcomes.front()));
    EXPECT_STREQ(std::get<SpeechRecorderError>(outcomes.front()).what(), microphoneError);
    EXPECT_FALSE(recorder.hasActiveRecording());
    // Unlike a cancel, a lost input leaves the file, and it must open as a valid recording.
    ASSERT_EQ(recordingFiles().size(), 1);
    const auto wav = WavFile::read(recordingsDirectory() + u'/' + recordingFiles().front());
    ASSERT_TRUE(wav);
    EXPECT_GT(wav->samples.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, SystemSpeechRecorderLostInputTest,
                         ::testing::Values(LostInput{"DeviceUnplugged", false}, LostInput{"ServerGone", true}),
                         test::CaseName());

TEST(SystemSpeechRecorderNoDeviceTest, WithoutAnInputDeviceTheStartFailsWithTheMicrophoneErrorAndNoFile) {
    // Built without the fixture, whose server comes with the default devices.
    PulseAudioServer server(PulseAudioServer::Devices::None);
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir directory;
    PulseAudioInput input;
    PocketSphinxRecognition recognition;
    FakeInputSourceLanguages inputSources;
    SystemSpeechRecorder recorder{input, recognition, inputSources, directory.path() + u"/Recordings"_s};
    // The failure is thrown from start itself, not passed to the completion callback, so empty
    // callbacks are enough.
    const auto error = test::thrown<SpeechRecorderError>(
        [&] { recorder.start(true, true, u"en"_s, [](const QString &) {}, [](const SystemSpeechRecorder::Outcome &) {}); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), microphoneError);
    EXPECT_TRUE(QDir(directory.path() + u"/Recordings"_s).entryList(QDir::Files).isEmpty());
}

TEST(SystemSpeechRecorderNoModelTest, WithoutTheEnglishModelTheStartFailsAsUnavailableAndLeavesNoFile) {
    PulseAudioServer server;
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir directory;
    PulseAudioInput input;
    // The folder does not exist, which stands for a system without the model.
    PocketSphinxRecognition recognition(directory.path() + u"/no-model"_s);
    FakeInputSourceLanguages inputSources;
    SystemSpeechRecorder recorder{input, recognition, inputSources, directory.path() + u"/Recordings"_s};
    const auto error = test::thrown<SpeechRecorderError>(
        [&] { recorder.start(true, true, u"en"_s, [](const QString &) {}, [](const SystemSpeechRecorder::Outcome &) {}); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "PocketSphinx cannot recognize the current language: it knows English only, with the "
                                "Debian package pocketsphinx-en-us installed.");
    // Audio capture must not be left running when it is the recognizer that is missing.
    EXPECT_FALSE(input.isRunning());
    EXPECT_TRUE(QDir(directory.path() + u"/Recordings"_s).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace quillory::host
