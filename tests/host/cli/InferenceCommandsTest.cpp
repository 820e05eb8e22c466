#include "host/cli/QuilloryCommand.h"
#include "support/InferenceFixtures.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

class InferenceCommandsTest : public ::testing::Test {
protected:
    QProcessEnvironment environment() const { return quilloryEnvironment(data.path()); }
    CommandOutcome run(const QStringList &arguments, const QByteArray &input = {}) const {
        return runQuillory(arguments, environment(), input);
    }

    QTemporaryDir data;
};

TEST_F(InferenceCommandsTest, TranscribePrintsTheTranscript) {
    const QString audio = data.filePath(u"speech.wav"_s);
    writeNoiseWav(audio, 2.0, 22050, 2);
    const CommandOutcome done = run({u"transcribe"_s, audio, u"--model-file"_s, tinyWhisperModel(), u"--language"_s, u"en"_s});
    EXPECT_EQ(done.code, 0) << done.errors.toStdString();
    EXPECT_EQ(done.output, u"Hello world\n"_s);

    EXPECT_EQ(run({u"transcribe"_s, audio, u"--language"_s, u"fr"_s}).code, 2);
}

TEST_F(InferenceCommandsTest, CleanPrintsTheTextAndItsTokenStatistics) {
    const CommandOutcome fromArgument = run({u"clean"_s, u"--model-file"_s, tinyLlamaModel(), u"so um hello world"_s});
    EXPECT_EQ(fromArgument.code, 0) << fromArgument.errors.toStdString();
    EXPECT_EQ(fromArgument.output, u"Hello world.\n"_s);
    EXPECT_TRUE(fromArgument.errors.contains(u" tokens · "_s)) << fromArgument.errors.toStdString();

    const CommandOutcome fromInput = run({u"clean"_s, u"--style"_s, u"concise"_s, u"--model-file"_s, tinyLlamaModel()},
                                  "hello from standard input\n");
    EXPECT_EQ(fromInput.output, u"Hello world.\n"_s);

    const CommandOutcome unknownStyle = run({u"clean"_s, u"--style"_s, u"nope"_s, u"--model-file"_s, tinyLlamaModel(), u"x"_s});
    EXPECT_EQ(unknownStyle.code, 1);
    EXPECT_TRUE(unknownStyle.errors.startsWith(u"Invalid argument(s): no style is called \"nope\""_s));
    EXPECT_TRUE(childProcessesNamed(u"llama-server"_s).isEmpty());
}

// The server must not outlive Quillory, even when Quillory is killed outright.
TEST_F(InferenceCommandsTest, TheServerDiesWithAKilledQuillory) {
    const QString record = data.filePath(u"server.json"_s);
    QProcessEnvironment env = environment();
    env.insert(u"QUILLORY_LLAMA_SERVER"_s, fakeLlamaServerProgram());
    env.insert(u"FAKE_LLAMA_MODE"_s, u"ignore-term"_s);  // listens, never answers
    env.insert(u"FAKE_LLAMA_RECORD"_s, record);
    QProcess quillory;
    quillory.setProcessEnvironment(env);
    quillory.start(QStringLiteral(QUILLORY_PATH), {u"clean"_s, u"--model-file"_s, tinyLlamaModel(), u"words"_s});
    ASSERT_TRUE(quillory.waitForStarted());

    qint64 server = 0;
    for (int i = 0; i < 500 && server == 0; ++i) {
        QThread::msleep(20);
        QFile file(record);
        if (file.open(QIODevice::ReadOnly)) server = QJsonDocument::fromJson(file.readAll()).object()[u"pid"_s].toInteger();
    }
    ASSERT_NE(server, 0);
    QThread::msleep(200);  // the request is on its way
    ::kill(static_cast<pid_t>(quillory.processId()), SIGKILL);
    quillory.waitForFinished();
    bool ended = false;
    for (int i = 0; i < 250 && !ended; ++i) {
        QThread::msleep(20);
        ended = !processRuns(server);
    }
    EXPECT_TRUE(ended) << "the server outlived Quillory";
    if (!ended) ::kill(static_cast<pid_t>(server), SIGKILL);
}

}  // namespace
