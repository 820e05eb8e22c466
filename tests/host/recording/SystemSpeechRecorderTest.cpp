/*
 * Tests the recorder's state handling with a fake audio input, recognizer and input-source list,
 * so each step is driven by hand. Fed samples go to the file and to the current recognition
 * request; answers and failures are queued and take effect when the test processes events. A final
 * result or an error during capture opens a new request, whose words join those already heard.
 * After a stop the recorder waits for a last result or a timeout, then completes once. Other tests
 * cover cancelling, failed starts, file permissions and the choice of locale.
 */
#include "recording/SystemSpeechRecorder.h"

#include "support/Await.h"
#include "support/CaseName.h"
#include "support/OtherUser.h"
#include "support/WavFile.h"
#include "support/fakes/FakeAudioInput.h"
#include "support/fakes/FakeInputSourceLanguages.h"
#include "support/fakes/FakeSpeechRecognition.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>

namespace quillory::host {
namespace {

using namespace Qt::StringLiterals;
using test::WavFile;

// Consecutive values make lost, repeated or reordered samples visible in a comparison.
std::vector<qint16> ramp(int count, qint16 first) {
    std::vector<qint16> samples(static_cast<size_t>(count));
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

class SystemSpeechRecorderTest : public ::testing::Test {
protected:
    QString recordingsDirectory() const { return m_directory.path() + u"/Quillory/Recordings"_s; }
    QStringList recordingFiles() const { return QDir(recordingsDirectory()).entryList(QDir::Files); }

    void start(bool useSystemSpeech, QString language = u"en"_s, bool requiresOnDevice = true) {
        recorder.start(useSystemSpeech, requiresOnDevice, language,
                       [this](const QString &transcript) { partials << transcript; },
                       [this](const SystemSpeechRecorder::Outcome &outcome) { outcomes.push_back(outcome); });
    }

    // Requests are numbered in the order they were opened: index 1 is the one that followed the
    // first restart.
    FakeSpeechRecognition::Request &request(size_t index) { return *recognition.requests.at(index); }

    // The one recording the recorder completed with.
    SpeechRecording recording() {
        EXPECT_EQ(outcomes.size(), 1u);
        // The checks come before the variant is read, so a missing or failed outcome gives a test
        // failure and an empty recording instead of an exception.
        if (outcomes.size() != 1 || !std::holds_alternative<SpeechRecording>(outcomes.front())) {
            ADD_FAILURE() << "no recording";
            return {};
        }
        return std::get<SpeechRecording>(outcomes.front());
    }

    // The directory is declared before the recorder, whose initializer reads its path.
    QTemporaryDir m_directory;
    FakeAudioInput input;
    FakeSpeechRecognition recognition;
    FakeInputSourceLanguages inputSources;
    SystemSpeechRecorder recorder{input, recognition, inputSources, recordingsDirectory()};
    QStringList partials;
    std::vector<SystemSpeechRecorder::Outcome> outcomes;
};

// A recording is the user's alone, in folders the recorder made that way.
TEST_F(SystemSpeechRecorderTest, AnotherUserCannotListOrHearTheRecordings) {
    test::OtherUser other;
    ASSERT_TRUE(other.isAvailable());
    // A temporary directory is closed to other users. Opening it lets them reach the recorder's
    // folders, so the result depends on the permissions the recorder sets and not on the parent.
    ASSERT_TRUE(QFile::setPermissions(m_directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                              QFile::ReadOther | QFile::ExeOther));
    start(false);
    input.feed(ramp(1024, 0));
    recorder.stop();
    test::processEvents();
    const QString audio = recording().audioPath;

    // Both created levels are checked as well as the file, since a listable folder would already
    // give away the names of the recordings.
    const QStringList made{m_directory.path() + u"/Quillory"_s, recordingsDirectory(), audio};
    EXPECT_EQ(test::notPrivate(made), QStringList());
    EXPECT_EQ(other.readable(made), QStringList());
}

TEST_F(SystemSpeechRecorderTest, ALocalModelRecordingIsA16kHzMonoWavOfTheCapturedAudioAndCompletesAtOnce) {
    start(false);
    EXPECT_TRUE(recorder.hasActiveRecording());
    EXPECT_TRUE(recognition.localesAsked.isEmpty());  // no recognizer at all
    // The first ramp begins at -512, so negative samples are covered too.
    const std::vector<qint16> first = ramp(1024, -512), second = ramp(1024, 700);
    input.feed(first);
    input.feed(second);
    recorder.stop();
    input.feed(ramp(1024, 0));  // the capture thread's last buffer, after stop
    test::processEvents();

    const SpeechRecording result = recording();
    // Without speech recognition the transcript stays empty, and the completion does not wait for
    // one.
    EXPECT_EQ(result.transcript, QString());
    EXPECT_EQ(QFileInfo(result.audioPath).absolutePath(), recordingsDirectory());
    EXPECT_TRUE(QFileInfo(result.audioPath).fileName().startsWith(u"voice-"_s));
    EXPECT_TRUE(result.audioPath.endsWith(u".wav"_s));
    EXPECT_GE(result.durationMilliseconds, 0);
    EXPECT_FALSE(recorder.hasActiveRecording());

    const auto wav = WavFile::read(result.audioPath);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->format, 1);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->sampleRate, 16'000u);
    EXPECT_EQ(wav->bitsPerSample, 16);
    // The two buffers fed before the stop, in order; the third one must not appear.
    std::vector<qint16> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(wav->samples, expected);
    EXPECT_EQ(wav->dataBytes, expected.size() * 2);
}

TEST_F(SystemSpeechRecorderTest, LiveResultsMergeAcrossRestartedSegmentsAndTheStopWaitsForTheFinalResult) {
    start(true);
    ASSERT_EQ(recognition.requests.size(), 1u);
    input.feed(ramp(10, 1));
    request(0).answer(u"please send the report"_s, false);
    // A final result closes a request but not the recording: the text is frozen and a second
    // request follows.
    request(0).answer(u"please send the report to anna by friday"_s, true);  // the recognizer ended the request
    test::processEvents();
    ASSERT_EQ(recognition.requests.size(), 2u);
    // The finished request is cancelled when it is replaced, so it cannot go on listening beside
    // the new one.
    EXPECT_TRUE(request(0).cancelled);
    input.feed(ramp(20, 100));
    EXPECT_EQ(request(0).audio, ramp(10, 1));  // each request gets the audio of its own time
    EXPECT_EQ(request(1).audio, ramp(20, 100));

    request(1).answer(u"the report to anna by friday morning"_s, false);  // replays the boundary
    test::processEvents();
    recorder.stop();
    // Stopping tells the request that no more audio will come, which is different from cancelling
    // it: its final answer is still wanted.
    EXPECT_TRUE(request(1).ended);
    EXPECT_TRUE(outcomes.empty());  // waiting for the final result
    request(1).answer(u"the report to anna by friday morning thanks"_s, true);
    test::processEvents();

    // The replayed words "the report to anna by friday" are cut from both results of the second
    // request, so the text grows without a repeat.
    EXPECT_EQ(partials, (QStringList{u"please send the report"_s, u"please send the report to anna by friday"_s,
                                     u"please send the report to anna by friday morning"_s,
                                     u"please send the report to anna by friday morning thanks"_s}));
    EXPECT_EQ(recording().transcript, u"please send the report to anna by friday morning thanks"_s);
}

TEST_F(SystemSpeechRecorderTest, ResultsOfAnAbandonedSegmentChangeNothing) {
    start(true);
    // Both results are on their way to the main thread before the first one restarts recognition.
    request(0).answer(u"first words"_s, true);
    request(0).answer(u"late revision of the first request"_s, false);
    test::processEvents();
    // The first result has already opened a new request when the second is handled, so the late
    // revision belongs to a request that is no longer current and is dropped.
    EXPECT_EQ(partials, QStringList{u"first words"_s});
    request(1).answer(u"second words"_s, false);
    test::processEvents();
    EXPECT_EQ(partials.last(), u"first words second words"_s);
}

TEST_F(SystemSpeechRecorderTest, WithoutAFinalResultAStoppedRecordingCompletesAfterTheTimeoutWithWhatWasHeard) {
    start(true);
    request(0).answer(u"heard so far"_s, false);
    test::processEvents();
    recorder.stop();
    request(0).fail(u"Recognition was interrupted"_s);  // ignored while stopping
    // No final answer ever comes, so the recorder's own timeout has to end the wait.
    ASSERT_TRUE(test::waitUntil([this] { return !outcomes.empty(); }));
    EXPECT_EQ(recording().transcript, u"heard so far"_s);
    // A failure after the stop must not open another request, as it would during capture.
    EXPECT_EQ(recognition.requests.size(), 1u);
}

TEST_F(SystemSpeechRecorderTest, RecognitionErrorsRestartWhileCapturingAndEndTheRecordingWhenCaptureHasStopped) {
    start(true);
    request(0).answer(u"one two"_s, false);
    request(0).fail(u"The recognizer gave up"_s);
    test::processEvents();
    ASSERT_EQ(recognition.requests.size(), 2u);  // restarted, the segment kept
    request(1).answer(u"three"_s, false);
    test::processEvents();
    // The first request never gave a final result, yet "one two" is kept: an error freezes the
    // current segment before the restart.
    EXPECT_EQ(partials.last(), u"one two three"_s);

    input.stop();  // capture ended underneath the recorder
    // With the input no longer running, a new request would get no audio, so the same kind of
    // error now ends the recording with the words heard so far.
    request(1).fail(u"No audio"_s);
    test::processEvents();
    EXPECT_EQ(recording().transcript, u"one two three"_s);
}

TEST_F(SystemSpeechRecorderTest, CancelDeletesTheFileAndNothingCompletesAfterIt) {
    start(true);
    input.feed(ramp(100, 0));
    // The file is created by the start, so there is something for the cancel to delete.
    ASSERT_EQ(recordingFiles().size(), 1);
    recorder.cancel();
    // An answer from the cancelled request and a stop without a recording must both do nothing.
    request(0).answer(u"too late"_s, true);
    recorder.stop();
    test::processEvents();
    EXPECT_TRUE(recordingFiles().isEmpty());
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(partials.isEmpty());
    EXPECT_FALSE(recorder.hasActiveRecording());
    EXPECT_FALSE(input.isRunning());
}

TEST_F(SystemSpeechRecorderTest, StopTwiceCompletesOnceAndKeepsTheFile) {
    start(false);
    recorder.stop();
    recorder.stop();
    // A cancel deletes the file of a running recording. Once the recording is complete its file
    // belongs to whoever received the outcome.
    recorder.cancel();  // already completed: the file stays
    test::processEvents();
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(recordingFiles().size(), 1);
}

TEST_F(SystemSpeechRecorderTest, AnInputThatVanishesMidRecordingEndsItWithTheMicrophoneErrorAndKeepsTheAudio) {
    start(true);
    input.feed(ramp(300, 5));
    input.fail();
    test::processEvents();
    // The loss is reported as one error through the completion callback, not thrown, since start
    // returned long ago.
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<SpeechRecorderError>(outcomes.front()));
    EXPECT_STREQ(std::get<SpeechRecorderError>(outcomes.front()).what(),
                 "The microphone could not be started. Check that an input device is connected.");
    ASSERT_EQ(recordingFiles().size(), 1);
    const auto wav = WavFile::read(recordingsDirectory() + u'/' + recordingFiles().front());
    ASSERT_TRUE(wav);
    // The 300 samples captured before the loss must all be in the file, in order.
    EXPECT_EQ(wav->samples, ramp(300, 5));
    EXPECT_FALSE(recorder.hasActiveRecording());
}

// One way for a start to fail: the first two fields are passed to start, the next four set up the
// fakes, and the last is the exact message.
struct StartFailure {
    std::string name;
    bool useSystemSpeech;
    QString language;
    bool recognizerAvailable;
    bool onDeviceSupported;
    bool deviceExists;
    bool inputFailsToStart;
    const char *expected;
};

class SystemSpeechRecorderStartFailureTest : public SystemSpeechRecorderTest,
                                             public ::testing::WithParamInterface<StartFailure> {};

constexpr const char *recognizerUnavailable =
    "PocketSphinx cannot recognize the current language: it knows English only, with the Debian package "
    "pocketsphinx-en-us installed.";
constexpr const char *onDeviceUnavailable =
    "On-device speech recognition is not installed for the current language. You can change this in Quillory Settings.";
constexpr const char *audioInputUnavailable =
    "The microphone could not be started. Check that an input device is connected.";

TEST_P(SystemSpeechRecorderStartFailureTest, FailsWithItsTextAndLeavesTheRecorderIdleWithoutAFile) {
    const StartFailure &row = GetParam();
    // The fakes are set before the start, which asks them while it runs.
    recognition.available = row.recognizerAvailable;
    recognition.onDevice = row.onDeviceSupported;
    input.deviceExists = row.deviceExists;
    input.failsToStart = row.inputFailsToStart;

    const auto error = test::thrown<SpeechRecorderError>([&] { start(row.useSystemSpeech, row.language); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), row.expected);
    EXPECT_FALSE(recorder.hasActiveRecording());
    EXPECT_FALSE(input.isRunning());
    // A failure late in the start must also remove what was created earlier in it.
    EXPECT_TRUE(recordingFiles().isEmpty());
    // With no recording active, a stop must not produce an outcome for the failed attempt.
    recorder.stop();
    test::processEvents();
    EXPECT_TRUE(outcomes.empty());

    // Nothing of the failed attempt stands in the way of the next one.
    recognition.available = recognition.onDevice = input.deviceExists = true;
    input.failsToStart = false;
    start(false);
    recorder.stop();
    test::processEvents();
    EXPECT_EQ(outcomes.size(), 1u);
}

// In the first row everything is available, so the language alone causes the failure. The last row
// also asks for zh but without system speech: the recognizer plays no part there, and the error
// comes from the microphone.
INSTANTIATE_TEST_SUITE_P(
    Rows, SystemSpeechRecorderStartFailureTest,
    ::testing::Values(
        StartFailure{"ChineseHasNoRecognizer", true, u"zh"_s, true, true, true, false, recognizerUnavailable},
        StartFailure{"RecognizerUnavailable", true, u"en"_s, false, true, true, false, recognizerUnavailable},
        StartFailure{"OnDeviceRequiredButUnsupported", true, u"en"_s, true, false, true, false, onDeviceUnavailable},
        StartFailure{"NoInputDevice", true, u"en"_s, true, true, false, false, audioInputUnavailable},
        StartFailure{"InputFailsToStartForALocalModel", false, u"zh"_s, true, true, true, true,
                     audioInputUnavailable}),
    test::CaseName());

TEST_F(SystemSpeechRecorderTest, ARecordingsFolderThatCannotBeCreatedFailsTheStartWithTheFileSystemError) {
    QFile blocker(m_directory.path() + u"/Quillory"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    // This error has its own type: the file system's exception passes through instead of being
    // turned into a recorder error.
    const auto error = test::thrown<FileSystemException>([&] { start(false); });
    ASSERT_TRUE(error);
    // The path reported is the recordings folder that was asked for, although the obstacle is its
    // parent.
    EXPECT_EQ(error->path(), recordingsDirectory());
    EXPECT_FALSE(recorder.hasActiveRecording());
    EXPECT_FALSE(input.isRunning());
}

TEST_F(SystemSpeechRecorderTest, TheLanguagePreferencePicksTheRecognizersLocale) {
    inputSources.languages = {u"zh-Hans"_s};
    // Under auto the input source turns the request into zh-CN, for which there is no recognizer.
    // The failed start leaves the recorder free for the next one.
    EXPECT_THROW(start(true, u"auto"_s), SpeechRecorderError);  // a Chinese input method: Chinese, unsupported
    start(true, u"en"_s);
    // Two entries, because the failed start asked for its locale as well.
    ASSERT_EQ(recognition.localesAsked.size(), 2);
    EXPECT_EQ(recognition.localesAsked[0], u"zh-CN"_s);
    // The region can follow the machine's own locale, for instance en-GB or en-US, so the test
    // fixes just the language.
    EXPECT_TRUE(recognition.localesAsked[1].startsWith(u"en-"_s));
}

}  // namespace
}  // namespace quillory::host
