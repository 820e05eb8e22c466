#include "bridge/NativeBridge.h"
#include "channel/Errors.h"
#include "inference/ParakeetTranscriptionEngine.h"
#include "support/Await.h"
#include "support/FakeHost.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

TEST(ParakeetTranscriptionEngine, ForwardsToTheHost) {
    FakeHost host;
    NativeBridge bridge(host.libraryMessenger());
    ParakeetTranscriptionEngine engine(&bridge);
    QTemporaryDir directory;
    const QString audio = directory.filePath(u"voice-1.wav"_s);
    writeBytes(audio, "RIFF");

    host.answer(u"transcribeWithParakeet"_s, Value(u"  hello there\n"_s));
    EXPECT_EQ(await(engine.transcribe(audio, u"auto"_s, u"/models/parakeet"_s)), u"hello there"_s);
    EXPECT_EQ(host.callsOf(u"transcribeWithParakeet"_s).last().arguments,
              Value(ValueMap{{u"modelPath"_s, u"/models/parakeet"_s}, {u"audioPath"_s, audio}, {u"language"_s, u"auto"_s}}));
    host.answer(u"transcribeWithParakeet"_s, Value());
    EXPECT_EQ(await(engine.transcribe(audio, u"en"_s, u"/models/parakeet"_s)), QString());

    {
        const auto error = test::thrown<StateError>([&] { await(engine.transcribe(audio, u"zh"_s, u"/models/parakeet"_s)); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->what(), "Bad state: Parakeet TDT 0.6B v3 does not support Chinese. Choose Auto or switch "
                                   "to Whisper.");
    }
    {
        const auto error = test::thrown<StateError>([&] { await(engine.transcribe(directory.filePath(u"gone.wav"_s), u"en"_s, u"/models/parakeet"_s)); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->what(), "Bad state: The recorded audio file is missing.");
    }
    EXPECT_EQ(host.callsOf(u"transcribeWithParakeet"_s).size(), 2) << "refusals never reach the host";

    await(engine.preload(u"/models/parakeet"_s));
    await(engine.unload());
    EXPECT_EQ(host.callsOf(u"preloadParakeetModel"_s).last().arguments, Value(ValueMap{{u"path"_s, u"/models/parakeet"_s}}));
    EXPECT_EQ(host.callsOf(u"unloadParakeetModel"_s).size(), 1);
}

}  // namespace
