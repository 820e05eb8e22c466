#include "host/cli/QuilloryCommand.h"
#include "io/AtomicFile.h"
#include "models/LocalModelCatalog.h"
#include "support/InferenceFixtures.h"
#include "support/LinuxWording.h"
#include "support/NginxServer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

const QString kWhisper = u"whisper-large-v3-turbo-q5"_s;

class ModelsCommandTest : public ::testing::Test {
protected:
    QProcessEnvironment environment() const {
        QProcessEnvironment env = test::quilloryEnvironment(data.path());
        env.insert(u"HF_ENDPOINT"_s, endpoint);
        return env;
    }
    void start(QProcess &process, const QStringList &arguments) const {
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(QUILLORY_PATH), QStringList{u"models"_s} + arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
    int run(const QStringList &arguments, QString *output = nullptr, QString *errors = nullptr) const {
        const test::CommandOutcome outcome = test::runQuillory(QStringList{u"models"_s} + arguments, environment());
        if (output) *output = outcome.output;
        if (errors) *errors = outcome.errors;
        return outcome.code;
    }
    QString partial() const { return data.filePath(u"Models/.downloads/"_s + kWhisper + u".gguf.part"_s); }
    qint64 partialSize() const { return QFileInfo(partial()).size(); }
    // The Whisper model as the mirror serves it: the right size, the wrong bytes
    // (sparse zeros), so a finished download always fails verification.
    static void serveSparseWhisper(const test::NginxServer &mirror) {
        const LocalModelDescriptor &whisper = *findCatalogModel(kWhisper);
        const QString served = mirror.root() + u"/ggerganov/whisper.cpp/resolve/main/"_s + whisper.filename;
        QDir().mkpath(QFileInfo(served).path());
        QFile sparse(served);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(whisper.sizeBytes));
    }
    bool waitForPartial(qint64 atLeast) const {
        for (int i = 0; i < 3000 && partialSize() < atLeast; ++i) QThread::msleep(10);
        return partialSize() >= atLeast;
    }

    QTemporaryDir data;
    QString endpoint = u"http://127.0.0.1:9"_s;
};

// The Whisper catalog entry against a local mirror: a file of the right size but
// the wrong bytes (sparse zeros), served at 150 MB/s so the download can be
// interrupted and killed part-way.
TEST_F(ModelsCommandTest, InterruptedAndKilledDownloadsResumeAndBadBytesAreNeverInstalled) {
    test::NginxServer mirror(u"150m"_s);
    endpoint = mirror.endpoint();
    const LocalModelDescriptor &whisper = *findCatalogModel(kWhisper);
    ASSERT_NO_FATAL_FAILURE(serveSparseWhisper(mirror));

    QProcess interrupted;
    start(interrupted, {u"download"_s, kWhisper});
    ASSERT_TRUE(waitForPartial(64 << 20));
    ::kill(pid_t(interrupted.processId()), SIGINT);
    ASSERT_TRUE(interrupted.waitForFinished(30'000));
    EXPECT_EQ(interrupted.exitCode(), 130);
    EXPECT_TRUE(interrupted.readAllStandardError().contains("Stopped. Run the same command again"));
    const qint64 afterInterrupt = partialSize();

    QProcess killed;
    start(killed, {u"download"_s, kWhisper});
    ASSERT_TRUE(waitForPartial(afterInterrupt + (96 << 20)));
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30'000));
    const qint64 afterKill = partialSize();
    // How far the last checkpoint lags is timing; that it never claims bytes
    // the partial does not hold is a promise.
    const auto resume = readJsonObject(data.filePath(u"Models/.downloads/"_s + kWhisper + u".resume.json"_s));
    ASSERT_TRUE(resume.has_value());
    EXPECT_LE((*resume)["downloadedBytes"].get<qint64>(), afterKill);

    QString errors;
    const int code = run({u"download"_s, kWhisper}, nullptr, &errors);
    EXPECT_EQ(code, 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(u"Bad state: The downloaded file failed SHA-256 verification and was discarded."_s))
        << errors.toStdString();
    EXPECT_FALSE(QFile::exists(partial()));
    EXPECT_FALSE(QFile::exists(data.filePath(u"Models/"_s + kWhisper + u'/' + whisper.filename)));

    // Each run resumed at the exact length of the partial the previous one left.
    const QStringList requests = mirror.requestLog();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[1].contains(u"\"bytes=%1-\""_s.arg(afterInterrupt))) << requests[1].toStdString();
    EXPECT_TRUE(requests[2].contains(u"\"bytes=%1-\""_s.arg(afterKill))) << requests[2].toStdString();
}

// A second process neither downloads into nor removes a partial that a first
// one is still writing.
TEST_F(ModelsCommandTest, AModelBeingDownloadedIsLeftToItsProcess) {
    test::NginxServer mirror(u"4m"_s);
    endpoint = mirror.endpoint();
    ASSERT_NO_FATAL_FAILURE(serveSparseWhisper(mirror));

    QProcess first;
    start(first, {u"download"_s, kWhisper});
    ASSERT_TRUE(waitForPartial(1 << 20));

    QString errors;
    EXPECT_EQ(run({u"download"_s, kWhisper}, nullptr, &errors), 1);
    EXPECT_TRUE(errors.contains(
        u"Bad state: Whisper Large-v3-Turbo Q5 is already being downloaded by another Quillory process."_s))
        << errors.toStdString();
    EXPECT_EQ(run({u"remove"_s, kWhisper}, nullptr, &errors), 1);
    EXPECT_TRUE(errors.contains(u"Bad state: Whisper Large-v3-Turbo Q5 is being downloaded by another Quillory "
                                u"process; stop that download first."_s))
        << errors.toStdString();
    const qint64 before = partialSize();
    ASSERT_TRUE(waitForPartial(before + (1 << 20))) << "the first download goes on";

    ::kill(pid_t(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(30'000));
    EXPECT_EQ(first.exitCode(), 130) << first.readAllStandardError().toStdString();
    // nginx logs a request once its connection closes.
    for (int i = 0; i < 1000 && mirror.requestLog().isEmpty(); ++i) QThread::msleep(10);
    EXPECT_EQ(mirror.requestLog().size(), 1) << "the second process sent no request";

    EXPECT_EQ(run({u"remove"_s, kWhisper}, nullptr, &errors), 0) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(partial()));
}

TEST_F(ModelsCommandTest, ListsAndRemovesModels) {
    QDir().mkpath(data.filePath(u"Models/.downloads"_s));
    QFile part(partial());
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(QByteArray(1000, 'x'));
    part.close();
    writeJsonAtomically(data.filePath(u"Models/.downloads/queue.json"_s),
                        {{"version", 1}, {"modelIds", {kWhisper.toStdString()}}});

    QString output;
    ASSERT_EQ(run({u"list"_s, u"--json"_s}, &output), 0);
    const auto rows = nlohmann::json::parse(output.toStdString());
    ASSERT_EQ(rows.size(), 3u) << "the Core ML encoder has no use here";
    QStringList names;
    for (const auto &row : rows) {
        EXPECT_NE(row["id"], kWhisperEncoderModelId.toStdString());
        names << QString::fromStdString(row["name"].get<std::string>());
    }
    test::expectLinuxWording(names, "quillory models list");
    EXPECT_EQ(rows[1]["id"], kWhisper.toStdString());
    EXPECT_EQ(rows[1]["state"], "notDownloaded");
    EXPECT_EQ(rows[1]["downloadedBytes"], 1000);
    EXPECT_EQ(rows[1]["queuePosition"], 1);
    EXPECT_TRUE(rows[0]["queuePosition"].is_null());

    ASSERT_EQ(run({u"list"_s}, &output), 0);
    EXPECT_TRUE(output.contains(u"Whisper Large-v3-Turbo Q5"_s));
    test::expectLinuxWording({output}, "quillory models list");
    EXPECT_TRUE(output.contains(u"queued #1"_s));

    EXPECT_EQ(run({u"remove"_s, kWhisper}, &output), 0);
    EXPECT_FALSE(QFile::exists(partial()));

    QString errors;
    EXPECT_EQ(run({u"remove"_s, u"no-such-model"_s}, nullptr, &errors), 1);
    EXPECT_TRUE(errors.startsWith(u"Invalid argument(s): no model is called \"no-such-model\""_s));
    EXPECT_EQ(run({u"download"_s, kWhisperEncoderModelId}, nullptr, &errors), 1) << "nothing to fetch on Linux";
    EXPECT_EQ(run({u"download"_s}), 2);
    EXPECT_EQ(run({u"frobnicate"_s}), 2);
}

// The Parakeet model through the command line: downloaded by the speech kit
// (behind the redirect that announces its digest, as the hosting service does),
// interrupted and resumed, verified, listed, handed to whisper.cpp by
// `transcribe`, and removed. The mirror's file has the catalog's size but is
// zeros, so whisper.cpp refuses it.
TEST_F(ModelsCommandTest, ParakeetIsDownloadedVerifiedAndHandedToWhisperCpp) {
    test::NginxServer mirror(u"150m"_s);
    const LocalModelDescriptor &parakeet = *findCatalogModel(kParakeetModelId);
    const QString served = mirror.root() + u"/ggml-org/parakeet-GGUF/resolve/main/parakeet-tdt-0.6b-v3-f16.bin"_s;
    QDir().mkpath(QFileInfo(served).path());
    QFile sparse(served);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(parakeet.sizeBytes));
    sparse.close();
    QCryptographicHash zeros(QCryptographicHash::Sha256);
    const QByteArray block(1 << 20, '\0');
    for (qint64 left = parakeet.sizeBytes; left > 0; left -= block.size()) {
        zeros.addData(QByteArrayView(block).first(qsizetype(std::min<qint64>(left, block.size()))));
    }
    endpoint = mirror.endpoint() + u"/announced/"_s + QString::fromLatin1(zeros.result().toHex());
    const QString audio = data.filePath(u"voice-1.wav"_s);
    test::writeNoiseWav(audio, 1.0);
    auto transcribe = [this, &audio](const QString &language) {
        return test::runQuillory({u"transcribe"_s, audio, u"--model"_s, kParakeetModelId, u"--language"_s, language},
                                 environment());
    };

    test::CommandOutcome outcome = transcribe(u"auto"_s);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_TRUE(outcome.errors.contains(u"Parakeet TDT 0.6B v3 is not downloaded."_s)) << outcome.errors.toStdString();

    const QString parakeetPartial = data.filePath(u"Models/.downloads/"_s + kParakeetModelId + u".gguf.part"_s);
    QProcess interrupted;
    start(interrupted, {u"download"_s, kParakeetModelId});
    for (int i = 0; i < 3000 && QFileInfo(parakeetPartial).size() < (64 << 20); ++i) QThread::msleep(10);
    ASSERT_GE(QFileInfo(parakeetPartial).size(), 64 << 20);
    ::kill(pid_t(interrupted.processId()), SIGINT);
    ASSERT_TRUE(interrupted.waitForFinished(30'000));
    EXPECT_EQ(interrupted.exitCode(), 130);
    EXPECT_TRUE(interrupted.readAllStandardError().contains("Stopped. Run the same command again"));
    const qint64 kept = QFileInfo(parakeetPartial).size();

    QString output;
    QString errors;
    ASSERT_EQ(run({u"download"_s, kParakeetModelId}, &output, &errors), 0) << errors.toStdString();
    const QStringList requests = mirror.requestLog();
    ASSERT_EQ(requests.size(), 4);  // a redirect and the file, twice
    EXPECT_TRUE(requests[3].contains(u" 206 \"bytes=%1-\""_s.arg(kept))) << requests[3].toStdString();
    EXPECT_FALSE(QFileInfo::exists(parakeetPartial));
    const QString directory = data.filePath(u"Models/parakeet-tdt-0.6b-v3"_s);
    EXPECT_TRUE(output.contains(u"Installed Parakeet TDT 0.6B v3 in "_s + directory)) << output.toStdString();
    EXPECT_EQ(QFileInfo(directory + u"/parakeet-tdt-0.6b-v3-f16.bin"_s).size(), parakeet.sizeBytes);
    ASSERT_EQ(run({u"list"_s, u"--json"_s}, &output), 0);
    const auto rows = nlohmann::json::parse(output.toStdString());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2]["id"], kParakeetModelId.toStdString());
    EXPECT_EQ(rows[2]["state"], "downloaded");

    outcome = transcribe(u"auto"_s);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_TRUE(outcome.errors.contains(u"whisper.cpp could not load the Parakeet model "_s + directory))
        << outcome.errors.toStdString();
    outcome = transcribe(u"zh"_s);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_TRUE(outcome.errors.contains(u"Parakeet TDT 0.6B v3 does not support Chinese."_s))
        << outcome.errors.toStdString();

    EXPECT_EQ(run({u"remove"_s, kParakeetModelId}), 0);
    EXPECT_FALSE(QFileInfo::exists(directory));
}

}  // namespace
