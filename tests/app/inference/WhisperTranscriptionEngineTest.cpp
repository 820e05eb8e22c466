#include "inference/WhisperLibrary.h"
#include "inference/WhisperTranscriptionEngine.h"
#include "io/AudioFileReader.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/InferenceFixtures.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <whisper.h>

#include <thread>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

// Appends "<label>", "<label>: <text>" or "<label>: <failure>" once `task` ends.
QCoro::Task<> noteOutcome(QCoro::Task<> task, QStringList *log, QString label) {
    try {
        co_await std::move(task);
        log->append(label);
    } catch (const std::exception &error) {
        log->append(label + u": "_s + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> noteOutcome(QCoro::Task<QString> task, QStringList *log, QString label) {
    try {
        const QString text = co_await std::move(task);
        log->append(label + u": "_s + text);
    } catch (const std::exception &error) {
        log->append(label + u": "_s + QString::fromUtf8(error.what()));
    }
}

class WhisperTranscriptionEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        recording = directory.filePath(u"voice-1.wav"_s);
        writeNoiseWav(recording, 2.0);
    }
    void TearDown() override { await(engine.unload()); }

    QTemporaryDir directory;
    QString recording;
    WhisperTranscriptionEngine engine;
};

TEST_F(WhisperTranscriptionEngineTest, TranscribesInEveryLanguageSetting) {
    await(engine.preload(tinyWhisperModel()));
    for (const QString &language : {u"en"_s, u"zh"_s, u"auto"_s}) {
        SCOPED_TRACE(language.toStdString());
        EXPECT_EQ(await(engine.transcribe(recording, language, tinyWhisperModel())), u"Hello world"_s);
    }
}

struct NothingToHear {
    const char *name;
    double seconds;
    int peak;
};

class RecordingsWithoutSound : public WhisperTranscriptionEngineTest,
                               public ::testing::WithParamInterface<NothingToHear> {};

// The tiny model hears "Hello world" in anything it is given; language detection
// fails on nothing at all.
TEST_P(RecordingsWithoutSound, HoldNoWordsInAnyLanguage) {
    const QString path = directory.filePath(u"quiet.wav"_s);
    writeNoiseWav(path, GetParam().seconds, 16000, 1, GetParam().peak);
    for (const QString &language : {u"en"_s, u"zh"_s, u"auto"_s}) {
        SCOPED_TRACE(language.toStdString());
        EXPECT_EQ(await(engine.transcribe(path, language, tinyWhisperModel())), u""_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RecordingsWithoutSound,
                         ::testing::Values(NothingToHear{"NoFrames", 0.0, 2000}, NothingToHear{"Silence", 2.0, 0}),
                         CaseName());

TEST(WhisperRequestParameters, CarryEveryFieldOfTheRequest) {
    WhisperRequest request;
    request.language = u"zh"_s;
    request.threads = 3;
    QByteArray language = request.language.toUtf8();
    whisper_full_params params = WhisperLibrary::fullParams(request, language);
    EXPECT_EQ(params.strategy, WHISPER_SAMPLING_GREEDY);
    EXPECT_STREQ(params.language, "zh");
    EXPECT_EQ(params.n_threads, 3);
    EXPECT_FALSE(params.translate);
    EXPECT_TRUE(params.no_timestamps);
    EXPECT_FALSE(params.no_context) << "earlier text is context";
    EXPECT_TRUE(params.suppress_nst);
    EXPECT_FALSE(params.split_on_word);
    EXPECT_FALSE(params.tdrz_enable);
    EXPECT_GT(params.temperature_inc, 0.0f) << "temperature fallback stays on";
    EXPECT_FALSE(params.print_special || params.print_progress || params.print_realtime || params.print_timestamps);
    EXPECT_EQ(params.initial_prompt, nullptr);

    request = WhisperRequest{.language = u"auto"_s, .threads = 1, .translateToEnglish = true, .noTimestamps = false,
                             .noContext = true, .suppressNonSpeechTokens = false, .noTemperatureFallback = true,
                             .splitOnWord = true, .diarize = true};
    language = request.language.toUtf8();
    params = WhisperLibrary::fullParams(request, language);
    EXPECT_STREQ(params.language, "auto");
    EXPECT_TRUE(params.translate);
    EXPECT_FALSE(params.no_timestamps);
    EXPECT_TRUE(params.no_context);
    EXPECT_FALSE(params.suppress_nst);
    EXPECT_TRUE(params.split_on_word);
    EXPECT_TRUE(params.tdrz_enable);
    EXPECT_EQ(params.temperature_inc, 0.0f);
}

TEST_F(WhisperTranscriptionEngineTest, LoadsTheModelOnFirstUseAndReadsOtherFormats) {
    // No preload; a 44.1 kHz stereo file is mixed down and resampled.
    const QString stereo = directory.filePath(u"stereo.wav"_s);
    writeNoiseWav(stereo, 1.5, 44100, 2);
    EXPECT_EQ(AudioFileReader::readSpeechSamples(stereo).size(), 24000u);
    EXPECT_EQ(await(engine.transcribe(stereo, u"en"_s, tinyWhisperModel())), u"Hello world"_s);

    // Longer files are read and resampled in blocks, with nothing lost at their seams.
    const QString longer = directory.filePath(u"longer.wav"_s);
    writeNoiseWav(longer, 20.0, 48000, 2);
    EXPECT_EQ(AudioFileReader::readSpeechSamples(longer).size(), 320000u);
    const QString native = directory.filePath(u"native.wav"_s);
    writeNoiseWav(native, 20.0, 16000, 3);
    EXPECT_EQ(AudioFileReader::readSpeechSamples(native).size(), 320000u);
}

TEST_F(WhisperTranscriptionEngineTest, FailuresCarryTheirTexts) {
    EXPECT_EQ(failureOf(engine.transcribe(directory.filePath(u"gone.wav"_s), u"en"_s, tinyWhisperModel())),
              u"Bad state: The recorded audio file is missing."_s);

    const QString notAModel = directory.filePath(u"not-a-model.bin"_s);
    writeBytes(notAModel, "not a whisper model");
    EXPECT_EQ(failureOf(engine.preload(notAModel)), u"Model load failed."_s);

    const QString notAudio = directory.filePath(u"notes.txt"_s);
    writeBytes(notAudio, "not audio");
    EXPECT_TRUE(failureOf(engine.transcribe(notAudio, u"en"_s, tinyWhisperModel()))
                    .startsWith(u"Bad state: The audio file "_s + notAudio + u" could not be read: "_s));

    const QString folder = directory.filePath(u"recordings.wav"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(failureOf(engine.transcribe(folder, u"en"_s, tinyWhisperModel())),
              u"Bad state: The audio file "_s + folder + u" could not be read: it is a folder, not a sound file"_s);

    // 32 KB that claim 1 Hz: refused before room for 16,000 times as many samples is set aside.
    const QString oneHertz = directory.filePath(u"one-hertz.wav"_s);
    writeNoiseWav(oneHertz, 16000.0, 1);
    EXPECT_EQ(failureOf(engine.transcribe(oneHertz, u"en"_s, tinyWhisperModel())),
              u"Bad state: The audio file "_s + oneHertz + u" could not be read: its sample rate of 1 Hz is not supported"_s);
}

TEST_F(WhisperTranscriptionEngineTest, CallsRunOneAtATimeInCallOrderAcrossInstances) {
    const QString notAModel = directory.filePath(u"not-a-model.bin"_s);
    writeBytes(notAModel, "not a whisper model");
    WhisperTranscriptionEngine other;
    QStringList finished;

    // Started together, not awaited one by one: the chain orders them.
    QCoro::Task<> first = noteOutcome(engine.preload(tinyWhisperModel()), &finished, u"preload"_s);
    QCoro::Task<> second = noteOutcome(other.preload(notAModel), &finished, u"load"_s);
    QCoro::Task<> third = noteOutcome(engine.transcribe(recording, u"auto"_s, tinyWhisperModel()), &finished,
                                      u"transcribe"_s);
    QCoro::Task<> fourth = noteOutcome(other.unload(), &finished, u"unload"_s);
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 4; }));
    // The failed load left no model; the transcription loaded its own.
    EXPECT_EQ(finished, (QStringList{u"preload"_s, u"load: Model load failed."_s, u"transcribe: Hello world"_s,
                                     u"unload"_s}));
}

TEST(WhisperThreads, NeverMoreThanTheHardwareHas) {
    EXPECT_GE(WhisperTranscriptionEngine::threadCount(), 1);
    EXPECT_LE(WhisperTranscriptionEngine::threadCount(), 6);
    EXPECT_LE(WhisperTranscriptionEngine::threadCount(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

}  // namespace
