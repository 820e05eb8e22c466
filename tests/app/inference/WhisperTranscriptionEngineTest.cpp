#include "inference/WhisperTranscriptionEngine.h"
#include "io/AudioFileReader.h"
#include "support/Await.h"
#include "support/InferenceFixtures.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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

TEST_F(WhisperTranscriptionEngineTest, LoadsTheModelOnFirstUseAndReadsOtherFormats) {
    // No preload; a 44.1 kHz stereo file is mixed down and resampled.
    const QString stereo = directory.filePath(u"stereo.wav"_s);
    writeNoiseWav(stereo, 1.5, 44100, 2);
    EXPECT_EQ(AudioFileReader::readSpeechSamples(stereo).size(), 24000u);
    EXPECT_EQ(await(engine.transcribe(stereo, u"en"_s, tinyWhisperModel())), u"Hello world"_s);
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
