#include "inference/LlamaLocalCleanupEngine.h"
#include "inference/LlamaServerProcess.h"
#include "quillory/AppPaths.h"
#include "styles/CleanupPrompts.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "support/InferenceFixtures.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

LocalModelDescriptor tinyDescriptor() {
    return {.modelId = u"tiny-cleanup"_s, .displayName = u"Tiny Cleanup"_s};
}

CleanupStyle clearStyle() { return *findBuiltInCleanupStyle(u"clear"_s); }

class LlamaLocalCleanupEngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        await(engine->unload());
        EXPECT_TRUE(waitUntil([] { return childProcessesNamed(u"llama-server"_s).isEmpty(); }))
            << "a llama-server was left behind";
    }

    std::unique_ptr<LlamaLocalCleanupEngine> engine =
        std::make_unique<LlamaLocalCleanupEngine>(LlamaCleanupOptions{.serverPath = AppPaths::llamaServerProgram()});
};

TEST_F(LlamaLocalCleanupEngineTest, CleansWithTheModelAndKeepsTheServerForTheNextCleanup) {
    const LocalCleanupResult result =
        await(engine->clean(tinyDescriptor(), tinyLlamaModel(), clearStyle(), u"so um hello world"_s));
    EXPECT_EQ(result.text, u"Hello world."_s);
    EXPECT_EQ(result.modelId, u"tiny-cleanup"_s);
    EXPECT_EQ(result.modelName, u"Tiny Cleanup"_s);
    ASSERT_TRUE(result.totalTokens.has_value());
    EXPECT_GT(*result.totalTokens, 4);
    EXPECT_TRUE(result.tokensPerSecond.has_value());

    const qint64 server = engine->serverProcessId();
    EXPECT_EQ(childProcessesNamed(u"llama-server"_s), QList<qint64>{server});
    EXPECT_EQ(await(engine->clean(tinyDescriptor(), tinyLlamaModel(), clearStyle(), u"again"_s)).text,
              u"Hello world."_s);
    EXPECT_EQ(engine->serverProcessId(), server);
}

TEST_F(LlamaLocalCleanupEngineTest, ConcurrentLoadsStartOneServerAndAnotherPathRestartsIt) {
    QCoro::Task<> first = engine->load(tinyDescriptor(), tinyLlamaModel());
    QCoro::Task<> second = engine->load(tinyDescriptor(), tinyLlamaModel());
    await(std::move(second));
    await(std::move(first));
    const QList<qint64> servers = childProcessesNamed(u"llama-server"_s);
    ASSERT_EQ(servers.size(), 1);
    EXPECT_TRUE(engine->isLoaded(u"tiny-cleanup"_s, tinyLlamaModel()));

    QTemporaryDir directory;
    const QString copy = directory.filePath(u"copy.gguf"_s);
    ASSERT_TRUE(QFile::copy(tinyLlamaModel(), copy));
    EXPECT_EQ(await(engine->clean(tinyDescriptor(), copy, clearStyle(), u"text"_s)).text, u"Hello world."_s);
    EXPECT_TRUE(engine->isLoaded(u"tiny-cleanup"_s, copy));
    EXPECT_FALSE(processRuns(servers.first()));
    EXPECT_EQ(childProcessesNamed(u"llama-server"_s), QList<qint64>{engine->serverProcessId()});

    await(engine->unload());
    EXPECT_FALSE(engine->isLoaded(u"tiny-cleanup"_s, copy));
    EXPECT_EQ(engine->serverProcessId(), 0);
    await(engine->unload());  // unloading twice is fine
}

TEST_F(LlamaLocalCleanupEngineTest, StartFailuresCarryTheCause) {
    QTemporaryDir directory;
    const QString broken = directory.filePath(u"broken.gguf"_s);
    writeBytes(broken, "GGUF but not really");
    const QString failure = failureOf(engine->load(tinyDescriptor(), broken));
    EXPECT_TRUE(failure.startsWith(u"Bad state: The local inference runtime exited with code 1 while starting: "_s))
        << failure.toStdString();
    EXPECT_TRUE(failure.contains(u"failed to load model"_s)) << failure.toStdString();
    EXPECT_FALSE(engine->isLoaded(u"tiny-cleanup"_s, broken));

    // The server names the cause first; what follows only says that loading failed.
    const QString notGguf = directory.filePath(u"not-gguf.gguf"_s);
    writeBytes(notGguf, "NOPE, this is not a model at all");
    const QString cause = failureOf(engine->load(tinyDescriptor(), notGguf));
    EXPECT_TRUE(cause.contains(u"invalid magic characters: 'NOPE'"_s)) << cause.toStdString();

    LlamaLocalCleanupEngine missing({.serverPath = directory.filePath(u"no-such-server"_s)});
    EXPECT_TRUE(failureOf(missing.load(tinyDescriptor(), tinyLlamaModel()))
                    .startsWith(u"Bad state: The local inference runtime "_s + directory.filePath(u"no-such-server"_s) +
                                u" could not be started: "_s));

    // The good model still loads afterwards.
    await(engine->load(tinyDescriptor(), tinyLlamaModel()));
    EXPECT_TRUE(engine->isLoaded(u"tiny-cleanup"_s, tinyLlamaModel()));
}

TEST_F(LlamaLocalCleanupEngineTest, ATextTooLongForTheContextSaysHowLong) {
    QString transcript;
    for (int i = 0; i < 8000; ++i) transcript += u"words "_s;
    const QString failure = failureOf(engine->clean(tinyDescriptor(), tinyLlamaModel(), clearStyle(), transcript));
    EXPECT_TRUE(failure.startsWith(u"Bad state: The text is too long for the local model: with the cleanup "
                                   u"instructions it takes "_s)) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(u" tokens, and the model's context holds 8192."_s)) << failure.toStdString();
    // The server stays for the next text.
    EXPECT_EQ(await(engine->clean(tinyDescriptor(), tinyLlamaModel(), clearStyle(), u"short"_s)).text, u"Hello world."_s);
}

TEST_F(LlamaLocalCleanupEngineTest, AKilledServerIsReplacedByTheNextCleanup) {
    await(engine->load(tinyDescriptor(), tinyLlamaModel()));
    const qint64 killed = engine->serverProcessId();
    ::kill(static_cast<pid_t>(killed), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return engine->serverProcessId() == 0; }));
    EXPECT_EQ(await(engine->clean(tinyDescriptor(), tinyLlamaModel(), clearStyle(), u"text"_s)).text,
              u"Hello world."_s);
    EXPECT_NE(engine->serverProcessId(), killed);
}

// The stand-in server stages what the real one will not do on cue.
class FakeLlamaServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("FAKE_LLAMA_RECORD", directory.filePath(u"record.json"_s).toUtf8());
    }
    void TearDown() override {
        qunsetenv("FAKE_LLAMA_MODE");
        qunsetenv("FAKE_LLAMA_RECORD");
    }
    QJsonObject record() const {
        QFile file(directory.filePath(u"record.json"_s));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject{};
    }
    // The start-up limit is generous (the stand-in is a Python script, slow to
    // start on a loaded machine) except where a test waits for it to pass.
    std::unique_ptr<LlamaLocalCleanupEngine> makeEngine(const char *mode, milliseconds startupTimeout = seconds(30)) {
        qputenv("FAKE_LLAMA_MODE", mode);
        return std::make_unique<LlamaLocalCleanupEngine>(LlamaCleanupOptions{
            .serverPath = fakeLlamaServerProgram(), .startupTimeout = startupTimeout, .closeGrace = milliseconds(300)});
    }

    QTemporaryDir directory;
};

TEST_F(FakeLlamaServerTest, AServerThatDiesMidRequestFailsThatCleanupOnly) {
    const auto engine = makeEngine("hang-up");
    EXPECT_EQ(failureOf(engine->clean(tinyDescriptor(), u"/models/tiny.gguf"_s, clearStyle(), u"hi"_s)),
              u"Bad state: The local inference runtime exited with code 9 during the cleanup."_s);
    const qint64 pid = record().value(u"pid"_s).toInteger();
    EXPECT_TRUE(waitUntil([&] { return !processRuns(pid); }));
    EXPECT_TRUE(waitUntil([&] { return engine->serverProcessId() == 0; })) << "the dead server is still in use";

    // The server was started as configured, with its key out of sight.
    const QStringList arguments = record().value(u"arguments"_s).toVariant().toStringList();
    EXPECT_EQ(arguments, LlamaServerProcess::arguments({.modelId = u"tiny-cleanup"_s,
                                                         .modelPath = u"/models/tiny.gguf"_s}));
    for (const QString &expected : {u"--alias tiny-cleanup"_s, u"--host 127.0.0.1"_s, u"--port 0"_s,
                                    u"--ctx-size 8192"_s, u"--n-gpu-layers 999"_s, u"--parallel 1"_s, u"--jinja"_s}) {
        EXPECT_TRUE(arguments.join(u' ').contains(expected)) << expected.toStdString();
    }
    EXPECT_TRUE(record().value(u"apiKeySet"_s).toBool());
    EXPECT_TRUE(record().value(u"headers"_s).toObject().value(u"authorization"_s).toString().startsWith(u"Bearer "_s));

    // The next cleanup starts a new server.
    EXPECT_EQ(failureOf(engine->clean(tinyDescriptor(), u"/models/tiny.gguf"_s, clearStyle(), u"hi"_s)),
              u"Bad state: The local inference runtime exited with code 9 during the cleanup."_s);
    EXPECT_NE(record().value(u"pid"_s).toInteger(), pid);
}

TEST_F(FakeLlamaServerTest, AServerKilledMidRequestSaysSo) {
    const auto engine = makeEngine("killed");
    EXPECT_EQ(failureOf(engine->clean(tinyDescriptor(), u"/models/tiny.gguf"_s, clearStyle(), u"hi"_s)),
              u"Bad state: The local inference runtime was killed by signal 9 during the cleanup."_s);
}

TEST_F(FakeLlamaServerTest, TheRequestCarriesThePromptsAndTheLimits) {
    qputenv("FAKE_LLAMA_ANSWER", R"({"choices":[{"message":{"content":"Tidy."}}]})");
    const auto engine = makeEngine("answer");
    const CleanupStyle style = *findBuiltInCleanupStyle(u"concise"_s);
    const QString transcript = QString(1000, u'a');
    EXPECT_EQ(await(engine->clean(tinyDescriptor(), u"/models/tiny.gguf"_s, style, transcript)).text, u"Tidy."_s);
    qunsetenv("FAKE_LLAMA_ANSWER");

    const QJsonObject body = record().value(u"body"_s).toObject();
    EXPECT_EQ(body.value(u"model"_s).toString(), u"tiny-cleanup"_s);
    const QJsonArray messages = body.value(u"messages"_s).toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject().value(u"role"_s).toString(), u"system"_s);
    EXPECT_EQ(messages[0].toObject().value(u"content"_s).toString(), localCleanupSystemPrompt());
    EXPECT_EQ(messages[1].toObject().value(u"role"_s).toString(), u"user"_s);
    EXPECT_EQ(messages[1].toObject().value(u"content"_s).toString(), localCleanupUserPrompt(style.prompt, transcript));
    EXPECT_EQ(body.value(u"max_tokens"_s).toInteger(), 628);
    EXPECT_FALSE(body.value(u"stream"_s).toBool(true));
    EXPECT_TRUE(body.value(u"cache_prompt"_s).toBool());
    EXPECT_EQ(body.value(u"temperature"_s).toDouble(-1), 0.0);
    await(engine->unload());
}

TEST_F(FakeLlamaServerTest, AServerThatNeverGetsReadyIsKilled) {
    const auto engine = makeEngine("never-ready", milliseconds(1500));
    EXPECT_EQ(failureOf(engine->load(tinyDescriptor(), u"/models/tiny.gguf"_s)),
              u"Bad state: The local inference runtime did not become ready within 1 seconds."_s);
    const qint64 pid = record().value(u"pid"_s).toInteger();
    EXPECT_TRUE(waitUntil([&] { return !processRuns(pid); }));
}

TEST_F(FakeLlamaServerTest, UnloadStopsAServerStillStarting) {
    const auto engine = makeEngine("never-ready");
    QCoro::Task<> load = engine->load(tinyDescriptor(), u"/models/tiny.gguf"_s);
    ASSERT_TRUE(waitUntil([&] { return record().contains(u"pid"_s); }));
    const qint64 pid = record().value(u"pid"_s).toInteger();
    await(engine->unload());
    EXPECT_TRUE(failureOf(std::move(load)).startsWith(u"Bad state: The local inference runtime was stopped while starting"_s));
    EXPECT_TRUE(waitUntil([&] { return !processRuns(pid); }));
    EXPECT_EQ(engine->serverProcessId(), 0);
}

TEST_F(FakeLlamaServerTest, AServerThatIgnoresTheCloseRequestIsKilled) {
    const auto engine = makeEngine("ignore-term");
    await(engine->load(tinyDescriptor(), u"/models/tiny.gguf"_s));
    const qint64 pid = engine->serverProcessId();
    await(engine->unload());
    EXPECT_TRUE(waitUntil([&] { return !processRuns(pid); }));
}

struct AnswerCase {
    const char *name;
    const char *answer;
    const char *transcript;
    QString expected;  // the text, or the failure's display text
};

class CleanupAnswers : public FakeLlamaServerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(CleanupAnswers, AreCheckedBeforeUse) {
    qputenv("FAKE_LLAMA_ANSWER", GetParam().answer);
    const auto engine = makeEngine("answer");
    QString outcome;
    try {
        outcome = await(engine->clean(tinyDescriptor(), u"/models/tiny.gguf"_s, clearStyle(),
                                      QString::fromUtf8(GetParam().transcript)))
                      .text;
    } catch (const std::exception &error) {
        outcome = QString::fromUtf8(error.what());
    }
    qunsetenv("FAKE_LLAMA_ANSWER");
    EXPECT_EQ(outcome, GetParam().expected);
    await(engine->unload());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CleanupAnswers,
    ::testing::Values(
        AnswerCase{"Text", R"({"choices":[{"message":{"content":" \"Tidy.\" "}}]})", "tidy", u"Tidy."_s},
        AnswerCase{"ErrorWithMessage", R"({"error":{"message":"context full"}})", "x", u"Bad state: context full"_s},
        AnswerCase{"ErrorWithoutMessage", R"({"error":{}})", "x", u"Bad state: Local inference failed."_s},
        AnswerCase{"TextTooLongForTheContext",
                   R"({"error":{"code":400,"message":"request (9000 tokens) exceeds the available context size )"
                   R"((8192 tokens), try increasing it","type":"exceed_context_size_error","n_prompt_tokens":9000,)"
                   R"("n_ctx":8192}})",
                   "x", u"Bad state: The text is too long for the local model: with the cleanup instructions it "
                        u"takes 9000 tokens, and the model's context holds 8192."_s},
        AnswerCase{"NoChoices", R"({"choices":[]})", "x", u"Bad state: The local model returned no transcript."_s},
        AnswerCase{"ContentNotText", R"({"choices":[{"message":{"content":7}}]})", "x",
                   u"Bad state: The local model returned an invalid transcript."_s},
        AnswerCase{"EmptyForSpeech", R"({"choices":[{"message":{"content":"<think>hm</think>"}}]})", "words",
                   u"Bad state: The local model returned an empty transcript."_s},
        AnswerCase{"EmptyForBlank", R"({"choices":[{"message":{"content":""}}]})", "  ", u""_s}),
    CaseName());

TEST(LocalCleanupOutput, MaxTokensFollowTheTranscriptLength) {
    EXPECT_EQ(LlamaLocalCleanupEngine::maxTokensFor(QString(100, u'a')), 256);
    EXPECT_EQ(LlamaLocalCleanupEngine::maxTokensFor(QString(1000, u'a')), 628);
    EXPECT_EQ(LlamaLocalCleanupEngine::maxTokensFor(QString(10000, u'a')), 4096);
}

struct SanitizeCase {
    const char *name;
    QString output;
    QString expected;
};

class SanitizeOutput : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeOutput, KeepsOnlyTheAnswer) {
    EXPECT_EQ(LlamaLocalCleanupEngine::sanitizeOutput(GetParam().output), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeOutput,
    ::testing::Values(
        SanitizeCase{"ReasoningThenQuotedSentence", u"<think>\nweighing words\n</think>\n\"Hello there.\""_s,
                     u"Hello there."_s},
        SanitizeCase{"UpperCaseClosingTag", u"draft text</THINK> final words "_s, u"final words"_s},
        SanitizeCase{"SingleQuoteStays", u"\""_s, u"\""_s},
        SanitizeCase{"PlainTextTrimmed", u"  Plain text.\n"_s, u"Plain text."_s},
        SanitizeCase{"QuotesWithSpaceInside", u"\" spaced \""_s, u"spaced"_s},
        SanitizeCase{"Empty", u""_s, u""_s},
        SanitizeCase{"NoBreakSpaceAfterReasoning", u"<think>hm</think>\u00a0\u00a0Hello."_s, u"Hello."_s},
        SanitizeCase{"IdeographicSpaceAfterReasoning", u"<think>嗯</think>\u3000你好。"_s, u"你好。"_s},
        SanitizeCase{"LineSeparatorAfterReasoning", u"<think>hm</think>\u2028\u2029Hi"_s, u"Hi"_s}),
    CaseName());

TEST(LocalCleanupOutput, TokenStatisticsComeFromUsageElseTimings) {
    const ordered_json timings = {{"prompt_n", 10}, {"predicted_n", 5}, {"predicted_per_second", 42.5}};
    const ordered_json withoutUsage = {{"timings", timings}};
    EXPECT_EQ(LlamaLocalCleanupEngine::totalTokenCount(withoutUsage, LlamaLocalCleanupEngine::timingValues(withoutUsage)),
              15);
    const ordered_json withUsage = {{"usage", {{"total_tokens", 41}}}, {"timings", timings}};
    EXPECT_EQ(LlamaLocalCleanupEngine::totalTokenCount(withUsage, timings), 41);
    EXPECT_EQ(LlamaLocalCleanupEngine::timingDouble(timings), 42.5);
    const ordered_json bare = {{"timings", "not an object"}};
    EXPECT_EQ(LlamaLocalCleanupEngine::timingValues(bare), ordered_json::object());
    EXPECT_EQ(LlamaLocalCleanupEngine::totalTokenCount(bare, ordered_json::object()), std::nullopt);
    EXPECT_EQ(LlamaLocalCleanupEngine::timingDouble(ordered_json::object()), std::nullopt);
}

}  // namespace
