/*
 * Checks how the Parakeet service loads, reuses, replaces and releases its model. The service owns
 * a fake speech kit that writes loads, transcriptions, downloads and clean-ups to a log, and the
 * tests steer that kit and read the log through a plain pointer. The order of the log entries is
 * the main evidence, next to the returned texts and the number of loads. Calls are coroutines: a
 * test either awaits them one by one, or closes the kit's gate to hold a load while it starts or
 * cancels something else.
 */
#include "parakeet/LocalParakeetTranscriptionService.h"
#include "parakeet/ParakeetServiceError.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/InferenceFixtures.h"
#include "support/fakes/FakeParakeetSpeechKit.h"

#include "quillory/DownloadJobCancelled.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace quillory;
using namespace quillory::host;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

class ParakeetServiceTest : public ::testing::Test {
protected:
    ParakeetServiceTest() {
        auto owned = std::make_unique<FakeParakeetSpeechKit>();
        // Taken before the kit moves into the service, which owns it from then on. The pointer is
        // valid as long as the service lives.
        kit = owned.get();
        service = std::make_unique<LocalParakeetTranscriptionService>(std::move(owned));
        QDir().mkpath(modelDirectory);
        // Tells the fake that this directory holds a model. The other directory is not entered, so
        // a test that wants to load from it has to do so first.
        kit->installed.insert(modelDirectory);
        writeNoiseWav(speech, 1.0);
    }

    // Comes first because the paths below are built from it, and so the folder is removed only
    // after the service is gone.
    QTemporaryDir scratch;
    const QString modelDirectory = scratch.filePath(u"Models/parakeet-tdt-0.6b-v3"_s);
    const QString otherDirectory = scratch.filePath(u"Other/parakeet-tdt-0.6b-v3"_s);
    const QString speech = scratch.filePath(u"voice-1.wav"_s);
    FakeParakeetSpeechKit *kit = nullptr;
    std::unique_ptr<LocalParakeetTranscriptionService> service;
};

TEST_F(ParakeetServiceTest, FirstTranscriptionLoadsOnDemandAndLaterOnesReuseTheModel) {
    EXPECT_EQ(await(service->transcribe(modelDirectory, speech, u"auto"_s)), u"hello from parakeet"_s);
    // A trailing slash names the same directory, so the log below has one load for two
    // transcriptions.
    EXPECT_EQ(await(service->transcribe(modelDirectory + u'/', speech, u"auto"_s)), u"hello from parakeet"_s);
    // A load leaves two entries, one for the model and one for the recognizer. The language "auto"
    // reaches the kit as no hint at all.
    EXPECT_EQ(kit->log, (QStringList{u"load "_s + modelDirectory, u"recognizer 1 loads "_s + modelDirectory,
                                     u"recognizer 1 transcribes voice-1.wav hint none"_s,
                                     u"recognizer 1 transcribes voice-1.wav hint none"_s}));
}

// Recordings too short to hold speech, and files that are not there, end
// before anything is loaded.
struct ShortOrMissing {
    const char *name;
    double seconds;  // < 0: no file at all
    int sampleRate;
    QString expected;  // the transcript, or the failure's text
};

class ParakeetServiceShortOrMissing : public ParakeetServiceTest,
                                      public ::testing::WithParamInterface<ShortOrMissing> {};

TEST_P(ParakeetServiceShortOrMissing, EndsBeforeLoading) {
    const ShortOrMissing &row = GetParam();
    const QString audio = scratch.filePath(u"voice-short.wav"_s);
    if (row.seconds >= 0) writeNoiseWav(audio, row.seconds, row.sampleRate);
    kit->installed.clear();  // were anything loaded, it would fail with "not downloaded"
    // Audio that is too short succeeds with an empty transcript, while a missing file is an error,
    // so the two need different checks.
    if (row.seconds >= 0) {
        EXPECT_EQ(await(service->transcribe(modelDirectory, audio, u"en"_s)), row.expected);
    } else {
        EXPECT_EQ(failureOf(service->transcribe(modelDirectory, audio, u"en"_s)), row.expected);
    }
    EXPECT_EQ(kit->loads(), 0);
}

// The limit is a duration, not a number of samples. 0.2 seconds are 3200 samples at 16000 Hz but
// 9600 at 48000 Hz, which is more than the 4800 samples of the 0.3 seconds that are transcribed in
// the next test. Counting samples without the rate would let the second row through.
INSTANTIATE_TEST_SUITE_P(
    Table, ParakeetServiceShortOrMissing,
    ::testing::Values(ShortOrMissing{"twoTenthsOfASecond", 0.2, 16000, QString()},
                      ShortOrMissing{"twoTenthsAt48kHz", 0.2, 48000, QString()},
                      ShortOrMissing{"empty", 0.0, 16000, QString()},
                      ShortOrMissing{"missingFile", -1, 16000, u"The recorded audio file is missing."_s}),
    CaseName());

TEST_F(ParakeetServiceTest, ThreeTenthsOfASecondIsTranscribed) {
    const QString audio = scratch.filePath(u"voice-edge.wav"_s);
    // Together with the 0.2 second rows this pins the limit from both sides: 0.3 seconds is
    // already long enough.
    writeNoiseWav(audio, 0.3);
    EXPECT_EQ(await(service->transcribe(modelDirectory, audio, u"en"_s)), u"hello from parakeet"_s);
}

TEST_F(ParakeetServiceTest, PreloadWithoutModelFilesSaysTheModelIsNotDownloaded) {
    EXPECT_EQ(failureOf(service->preload(otherDirectory)), u"Parakeet TDT 0.6B v3 is not downloaded."_s);
    EXPECT_EQ(failureOf(service->transcribe(otherDirectory, speech, u"auto"_s)),
              u"Parakeet TDT 0.6B v3 is not downloaded."_s);
    // The missing model is noticed before a load is tried, for a transcription as well as for a
    // preload.
    EXPECT_EQ(kit->loads(), 0);
}

// Locations are compared after standardization: one load for every spelling.
struct Spelling {
    const char *name;
    QString suffix;  // appended to the model directory
};

class ParakeetServiceSpelling : public ParakeetServiceTest, public ::testing::WithParamInterface<Spelling> {};

TEST_P(ParakeetServiceSpelling, CountsAsTheLoadedDirectory) {
    await(service->preload(modelDirectory));
    // A spelling that was taken for another directory would load again and raise the count to 2.
    await(service->preload(modelDirectory + GetParam().suffix));
    EXPECT_EQ(kit->loads(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ParakeetServiceSpelling,
                         ::testing::Values(Spelling{"same", QString()}, Spelling{"trailingSlash", u"/"_s},
                                           Spelling{"dotComponent", u"/."_s},
                                           Spelling{"dotDotComponent", u"/../parakeet-tdt-0.6b-v3"_s},
                                           Spelling{"doubledSlash", u"//"_s}),
                         CaseName());

TEST_F(ParakeetServiceTest, ReloadsWhenTheRecognizerIsNoLongerAvailable) {
    await(service->preload(modelDirectory));
    // The directory still matches, but that alone must not be enough for reuse: a recognizer that
    // cannot be used any more has to be loaded afresh.
    kit->recognizersUnavailable = true;
    await(service->preload(modelDirectory));
    EXPECT_EQ(kit->loads(), 2);
}

TEST_F(ParakeetServiceTest, AnotherDirectoryIsLoadedFullyBeforeTheOldModelIsReleased) {
    kit->installed.insert(otherDirectory);
    await(service->preload(modelDirectory));
    await(service->preload(otherDirectory));
    // Skips the two entries of the first load. The clean-up has to come last: the old model is
    // given up only once the new recognizer is ready, so a failure before that still leaves one to
    // work with.
    EXPECT_EQ(kit->log.mid(2), (QStringList{u"load "_s + otherDirectory, u"recognizer 2 loads "_s + otherDirectory,
                                            u"recognizer 1 cleans up"_s}));
}

TEST_F(ParakeetServiceTest, AFailedLoadKeepsThePreviousModel) {
    kit->installed.insert(otherDirectory);
    await(service->preload(modelDirectory));
    // A load can fail at two stages, at the model or at the recognizer. Each round makes one of
    // them fail and then clears it, so the second round does not stop at the first stage again.
    for (QSet<QString> *failing : {&kit->loadFailsFor, &kit->recognizerFailsFor}) {
        failing->insert(otherDirectory);
        // The text "(no failure)" stands for a call that went through, so this accepts any error,
        // whatever its wording.
        EXPECT_NE(failureOf(service->preload(otherDirectory)), u"(no failure)"_s);
        failing->clear();
    }
    EXPECT_FALSE(kit->log.contains(u"recognizer 1 cleans up"_s)) << kit->log.join(u" | "_s).toStdString();
    // Counted after the failed attempts, because they may have added to the number. Only a further
    // load by the transcription would change it.
    const int loads = kit->loads();
    EXPECT_EQ(await(service->transcribe(modelDirectory, speech, u"auto"_s)), u"hello from parakeet"_s);
    EXPECT_EQ(kit->loads(), loads);
    // It is still the first recognizer that answers, not a new one for the same directory.
    EXPECT_EQ(kit->log.last(), u"recognizer 1 transcribes voice-1.wav hint none"_s);
}

// The kit hears of a language only when it is one of the 28 it knows.
struct Hint {
    const char *name;
    QString languageCode;
    QString logged;
};

class ParakeetServiceHint : public ParakeetServiceTest, public ::testing::WithParamInterface<Hint> {};

TEST_P(ParakeetServiceHint, ReachesTheKitOnlyForKnownLanguages) {
    await(service->transcribe(modelDirectory, speech, GetParam().languageCode));
    EXPECT_EQ(kit->log.last(), u"recognizer 1 transcribes voice-1.wav hint "_s + GetParam().logged);
}

// The code has to match exactly: a region or capital letters are not trimmed or converted, and
// such a code is dropped instead of causing an error.
INSTANTIATE_TEST_SUITE_P(Table, ParakeetServiceHint,
                         ::testing::Values(Hint{"automatic", u"auto"_s, u"none"_s},
                                           Hint{"chineseIsUnknown", u"zh"_s, u"none"_s},
                                           Hint{"english", u"en"_s, u"en"_s}, Hint{"greek", u"el"_s, u"el"_s},
                                           Hint{"bosnian", u"bs"_s, u"bs"_s},
                                           Hint{"regionIsNotACode", u"en-US"_s, u"none"_s},
                                           Hint{"upperCaseIsNotACode", u"DE"_s, u"none"_s},
                                           Hint{"empty", QString(), u"none"_s}),
                         CaseName());

TEST_F(ParakeetServiceTest, UnloadReleasesTheModelAndIsHarmlessWithoutOne) {
    await(service->unload());
    EXPECT_TRUE(kit->log.isEmpty());
    await(service->preload(modelDirectory));
    await(service->unload());
    // The second unload finds no model, so the log must show one clean-up and not two.
    await(service->unload());
    EXPECT_EQ(kit->log.filter(u"cleans up"_s).size(), 1);
    await(service->preload(modelDirectory));
    // After an unload the directory is no longer remembered as loaded, so the same preload has to
    // load again.
    EXPECT_EQ(kit->loads(), 2);
}

TEST_F(ParakeetServiceTest, OperationsRunOneAtATimeInCallOrder) {
    // Holds the transcription inside its load, so that the unload has time to overtake it if the
    // service let it.
    kit->loadGate.closed = true;
    std::exception_ptr failure;
    bool transcribed = false;
    bool unloaded = false;
    // The lambdas have names because a coroutine made from a lambda reads its captures through the
    // lambda object, which must live until the coroutine ends. A temporary would be gone after the
    // first suspension.
    auto transcription = [&]() -> QCoro::Task<> {
        try {
            EXPECT_EQ(co_await service->transcribe(modelDirectory, speech, u"auto"_s), u"hello from parakeet"_s);
            transcribed = true;
        } catch (...) {
            // Nobody awaits this task, so the exception is kept here and checked at the end.
            failure = std::current_exception();
        }
    };
    auto unloading = [&]() -> QCoro::Task<> {
        co_await service->unload();
        unloaded = true;
    };
    QCoro::Task<> first = transcription();
    QCoro::Task<> second = unloading();
    processEvents();
    EXPECT_FALSE(unloaded);  // waits for the transcription, which waits for its load
    EXPECT_EQ(kit->log, QStringList{u"load "_s + modelDirectory});
    kit->loadGate.open();
    ASSERT_TRUE(waitUntil([&] { return transcribed && unloaded; }));
    EXPECT_FALSE(failure);
    // Leaves out the load entry checked above. The clean-up comes after the transcription, so the
    // unload did not take the model away from under it.
    EXPECT_EQ(kit->log.mid(1), (QStringList{u"recognizer 1 loads "_s + modelDirectory,
                                            u"recognizer 1 transcribes voice-1.wav hint none"_s,
                                            u"recognizer 1 cleans up"_s}));
}

TEST_F(ParakeetServiceTest, DownloadPassesProgressThroughAndLoadsWhatItFetched) {
    // Nothing is installed now, so only the download can provide the model that is loaded
    // afterwards.
    kit->installed.clear();
    QList<double> progress;
    await(service->downloadAndPreload(otherDirectory, [&progress](double fraction) { progress << fraction; }));
    EXPECT_EQ(progress, (QList<double>{0.25, 0.5, 1.0}));
    // The question whether a model is installed also accepts another spelling of the directory.
    EXPECT_TRUE(await(service->isInstalled(otherDirectory + u"/."_s)));
    EXPECT_FALSE(await(service->isInstalled(modelDirectory)));
    // One call does both steps: the download comes first, then the load of the same directory.
    EXPECT_EQ(kit->log, (QStringList{u"download "_s + otherDirectory, u"load "_s + otherDirectory,
                                     u"recognizer 1 loads "_s + otherDirectory}));
    await(service->preload(otherDirectory));  // loaded from there already
    EXPECT_EQ(kit->loads(), 1);
}

TEST_F(ParakeetServiceTest, ACancelDuringTheLoadWinsAndKeepsThePreviousModel) {
    await(service->preload(modelDirectory));
    kit->loadGate.closed = true;
    std::exception_ptr failure;
    bool done = false;
    auto download = [&]() -> QCoro::Task<> {
        try {
            auto ignoreProgress = [](double) {};
            co_await service->downloadAndPreload(otherDirectory, std::move(ignoreProgress));
        } catch (...) {
            failure = std::current_exception();
        }
        // Set with or without an exception, so the wait below ends either way and the missing
        // failure is reported by its own check.
        done = true;
    };
    QCoro::Task<> running = download();
    // The cancel is meant to arrive during the load. This waits until the download part is over
    // and the gate holds the load.
    ASSERT_TRUE(waitUntil([&] { return kit->log.last() == u"load "_s + otherDirectory; }));
    service->cancelDownload();
    // The load may now finish normally, and the call must still end as cancelled because the
    // cancel came first.
    kit->loadGate.open();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), DownloadJobCancelled);
    // The new model is thrown away and not the old one, so the preload below finds its directory
    // still loaded.
    EXPECT_FALSE(kit->log.contains(u"recognizer 1 cleans up"_s));
    await(service->preload(modelDirectory));
    EXPECT_EQ(kit->loads(), 2);  // the first, and the cancelled one: nothing reloaded now
}

}  // namespace
