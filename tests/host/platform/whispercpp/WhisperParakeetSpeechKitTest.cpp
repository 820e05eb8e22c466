/*
 * Runs the Parakeet transcription service end to end on whisper.cpp: download, digest check,
 * install, load and transcription. The fixture serves a tiny model from a local nginx and points
 * HF_ENDPOINT at it, so a test first picks the bytes and the announced digest and then calls the
 * service. Results are judged by the transcripts, the failure messages, the files left on disk and
 * the server's request log. The cases beyond the plain download cover resuming, wrong or missing
 * digests, a file that is no Parakeet model, and unusable audio.
 */
#include "platform/whispercpp/WhisperParakeetSpeechKit.h"
#include "parakeet/LocalParakeetTranscriptionService.h"
#include "support/Await.h"
#include "support/InferenceFixtures.h"
#include "support/ModelFixtures.h"
#include "support/NginxServer.h"

#include "channel/NativeProtocol.h"
#include "io/AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>

using namespace quillory;
using namespace quillory::host;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

// The Parakeet service on whisper.cpp, with whisper.cpp's tiny test model
// served by nginx the way the hosting service serves the real one: behind a
// redirect that announces the file's SHA-256 in X-Linked-Etag.
class WhisperParakeetKitTest : public ::testing::Test {
protected:
    // The member initializers have run by now, so previousEndpoint already holds the value from
    // before any announce(), and the model bytes are ready to be served.
    WhisperParakeetKitTest() {
        writeNoiseWav(speech, 1.0);
        serve(model);
    }
    ~WhisperParakeetKitTest() override {
        // Null means the variable was not set, so it is removed again instead of being left behind
        // as an empty value for later tests.
        if (previousEndpoint.isNull()) {
            qunsetenv("HF_ENDPOINT");
        } else {
            qputenv("HF_ENDPOINT", previousEndpoint);
        }
    }

    void serve(const QByteArray &bytes) { writeBytes(nginx.root() + servedPath, bytes); }
    // Requests go through the redirect that announces `digest`; none: straight to the file.
    void announce(const QString &digest) {
        // For a digest abc the variable becomes the nginx endpoint followed by /announced/abc, and
        // the repository path is appended to that.
        qputenv("HF_ENDPOINT", (nginx.endpoint() + (digest.isEmpty() ? QString() : u"/announced/"_s + digest)).toUtf8());
    }
    // Built on first use and then kept, so a test can change the served bytes and the digest
    // beforehand, and later calls in the same test meet the state that earlier ones left.
    LocalParakeetTranscriptionService &service() {
        if (!m_service) {
            auto kit = std::make_unique<WhisperParakeetSpeechKit>(file, 2);
            m_service = std::make_unique<LocalParakeetTranscriptionService>(std::move(kit));
        }
        return *m_service;
    }
    QString partialFile() const {
        return support.filePath(u"Models/.downloads/"_s + protocol::id::parakeetModel + u".gguf.part"_s);
    }

    const QByteArray previousEndpoint = qgetenv("HF_ENDPOINT");
    NginxServer nginx;
    QTemporaryDir support;
    const QString directory = support.filePath(u"Models/parakeet-tdt-0.6b-v3"_s);
    const QString speech = support.filePath(u"voice-1.wav"_s);
    const QByteArray model = readBytes(tinyParakeetModel());
    const QString servedPath = u"/ggml-org/parakeet-GGUF/resolve/main/parakeet-tdt-0.6b-v3-f16.bin"_s;
    // Takes its size from the tiny model, so model has to be declared above it. A test that serves
    // other bytes keeps to the same length to match sizeBytes.
    const HostedFile file{.modelId = protocol::id::parakeetModel,
                          .displayName = u"Parakeet TDT 0.6B v3"_s,
                          .repository = u"ggml-org/parakeet-GGUF"_s,
                          .filename = u"parakeet-tdt-0.6b-v3-f16.bin"_s,
                          .sizeBytes = model.size()};

private:
    // Declared last and so destroyed first, while the temporary directory and nginx are still
    // there.
    std::unique_ptr<LocalParakeetTranscriptionService> m_service;
};

TEST_F(WhisperParakeetKitTest, DownloadsVerifiesLoadsAndTranscribes) {
    announce(sha256Hex(model));
    QList<double> progress;
    await(service().downloadAndPreload(directory, [&progress](double fraction) { progress << fraction; }));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), 1.0);
    EXPECT_EQ(readBytes(directory + u"/parakeet-tdt-0.6b-v3-f16.bin"_s), model);
    EXPECT_FALSE(QFile::exists(partialFile()));
    // The trailing slash checks that both spellings of the directory name the same install.
    EXPECT_TRUE(await(service().isInstalled(directory + u'/')));
    const QStringList log = nginx.requestLog();
    // One download costs two requests: the redirect, logged as 302, and the file behind it.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(u" 302 "_s)) << log[0].toStdString();

    // whisper.cpp takes no language hint: the model's own detection decides.
    const QString automatic = await(service().transcribe(directory, speech, u"auto"_s));
    EXPECT_EQ(await(service().transcribe(directory, speech, u"en"_s)), automatic);
    EXPECT_EQ(automatic, automatic.trimmed());

    // Downloading again finds the verified file and fetches nothing.
    await(service().downloadAndPreload(directory, [](double) {}));
    // Still the two requests from the first download.
    EXPECT_EQ(nginx.requestLog().size(), 2);
}

TEST_F(WhisperParakeetKitTest, ResumesAPartialDownloadAndStillVerifiesIt) {
    const QString digest = sha256Hex(model);
    announce(digest);
    // Half the file is already on disk. With a model of 1000 bytes, kept is 500 and the resumed
    // request has to ask for bytes=500-.
    const qint64 kept = model.size() / 2;
    writeBytes(partialFile(), model.left(kept));
    const QDateTime modified = QFileInfo(nginx.root() + servedPath).lastModified().toUTC();
    // The record must agree with the download that follows: same URL including the query, same
    // digest and total size, and downloadedBytes equal to the length of the partial file. The date
    // is the served file's own modification time in UTC, written with the C locale because HTTP
    // dates use English day and month names.
    writeJsonAtomically(
        support.filePath(u"Models/.downloads/"_s + protocol::id::parakeetModel + u".resume.json"_s),
        {{"modelId", protocol::id::parakeetModel.toStdString()},
         {"url", (nginx.endpoint() + u"/announced/"_s + digest + servedPath + u"?download=true"_s).toStdString()},
         {"filename", "parakeet-tdt-0.6b-v3-f16.bin"},
         {"sha256", digest.toStdString()},
         {"etag", nullptr},
         {"lastModified", QLocale::c().toString(modified, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toStdString()},
         {"expectedBytes", model.size()},
         {"downloadedBytes", kept},
         {"updatedAt", "2026-01-01T00:00:00.000Z"}});

    await(service().downloadAndPreload(directory, [](double) {}));
    const QStringList log = nginx.requestLog();
    ASSERT_EQ(log.size(), 2);
    // Status 206 with that range shows that only the second half was sent; a download begun afresh
    // would not carry it.
    EXPECT_TRUE(log[1].contains(u" 206 \"bytes=%1-\""_s.arg(kept))) << log[1].toStdString();
    EXPECT_EQ(readBytes(directory + u"/parakeet-tdt-0.6b-v3-f16.bin"_s), model);
    EXPECT_NO_THROW(await(service().transcribe(directory, speech, u"auto"_s)));
}

TEST_F(WhisperParakeetKitTest, BytesThatDoNotMatchTheAnnouncedDigestAreNeverLoaded) {
    // The digest belongs to other bytes of the same length, so a size check alone would let the
    // file pass and only the hash can tell.
    announce(sha256Hex(modelBytes(model.size(), 'x')));
    EXPECT_EQ(failureOf(service().downloadAndPreload(directory, [](double) {})),
              u"Bad state: The downloaded file failed SHA-256 verification and was discarded."_s);
    EXPECT_FALSE(QFile::exists(directory + u"/parakeet-tdt-0.6b-v3-f16.bin"_s));
    EXPECT_FALSE(QFile::exists(partialFile()));
    EXPECT_FALSE(await(service().isInstalled(directory)));
    EXPECT_EQ(failureOf(service().transcribe(directory, speech, u"auto"_s)),
              u"Parakeet TDT 0.6B v3 is not downloaded."_s);
}

TEST_F(WhisperParakeetKitTest, AVerifiedFileOfAnotherKindFailsToLoadAndLeavesNoModel) {
    // The digest announced here is that of these very bytes, so verification succeeds and the
    // failure has to come from loading.
    const QByteArray notParakeet = modelBytes(model.size());
    serve(notParakeet);
    announce(sha256Hex(notParakeet));
    const QString failure = failureOf(service().downloadAndPreload(directory, [](double) {}));
    EXPECT_TRUE(failure.startsWith(u"Bad state: whisper.cpp could not load the Parakeet model"_s))
        << failure.toStdString();
    // Transcribing repeats the load failure instead of claiming that nothing was downloaded.
    EXPECT_EQ(failureOf(service().transcribe(directory, speech, u"auto"_s)), failure);
}

TEST_F(WhisperParakeetKitTest, WithoutAnAnnouncedDigestTheInstalledFileIsStillGuarded) {
    announce(QString());
    await(service().downloadAndPreload(directory, [](double) {}));
    EXPECT_TRUE(await(service().isInstalled(directory)));
    // With no digest to compare against, the install records the hash of the bytes that arrived,
    // which later checks can rely on.
    const auto metadata = readJsonObject(directory + u"/install.json"_s);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(QString::fromStdString((*metadata)["sha256"].get<std::string>()), sha256Hex(model));

    // A file changed or cut short after its install is no longer a model set.
    writeBytes(directory + u"/parakeet-tdt-0.6b-v3-f16.bin"_s, model.left(model.size() - 1));
    // A single missing byte is enough to lose the installed state.
    EXPECT_FALSE(await(service().isInstalled(directory)));
    // Drops the model from memory, so that preload has to go back to the files on disk.
    await(service().unload());
    EXPECT_EQ(failureOf(service().preload(directory)), u"Parakeet TDT 0.6B v3 is not downloaded."_s);
}

TEST_F(WhisperParakeetKitTest, AudioThatIsMissingOrNotSoundEndsTheTranscription) {
    announce(sha256Hex(model));
    await(service().downloadAndPreload(directory, [](double) {}));
    // A recording that does not exist has a message of its own, while one that exists but cannot
    // be decoded is named by its path.
    EXPECT_EQ(failureOf(service().transcribe(directory, support.filePath(u"gone.wav"_s), u"auto"_s)),
              u"The recorded audio file is missing."_s);
    const QString text = support.filePath(u"notes.wav"_s);
    writeBytes(text, "not a sound file");
    EXPECT_TRUE(failureOf(service().transcribe(directory, text, u"auto"_s))
                    .startsWith(u"Bad state: The audio file "_s + text + u" could not be read"_s));
}

}  // namespace
