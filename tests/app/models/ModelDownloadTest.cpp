#include "channel/Errors.h"
#include "io/AtomicFile.h"
#include "models/ModelErrors.h"
#include "models/ModelManager.h"
#include "support/Await.h"
#include "support/ModelFixtures.h"
#include "support/NginxServer.h"
#include "support/OtherUser.h"
#include "support/ScriptedHttpServer.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPlenty = qint64(1) << 40;

QCoro::Task<std::optional<qint64>> unanswerableFreeSpace() {
    throw FormatException(u"The answer to availableStorage is not an integer"_s);
    co_return std::nullopt;
}

class ModelDownloadTest : public ::testing::Test {
protected:
    std::unique_ptr<ModelManager> makeManager(QList<LocalModelDescriptor> catalog,
                                              ModelHostOperations host = freeSpace(kPlenty)) {
        auto manager = std::make_unique<ModelManager>(support.path(), std::move(catalog), std::move(host));
        await(manager->initialize());
        return manager;
    }
    QString downloads() const { return support.filePath(u"Models/.downloads"_s); }

    // A partial download left by an earlier run, with its resume metadata (the validators may be null).
    void leavePartial(const LocalModelDescriptor &descriptor, const QByteArray &bytes, const char *etag,
                      const QString &lastModified = QString()) {
        writeBytes(downloads() + u'/' + descriptor.modelId + u".gguf.part"_s, bytes);
        writeJsonAtomically(downloads() + u'/' + descriptor.modelId + u".resume.json"_s,
                            {{"modelId", descriptor.modelId.toStdString()},
                             {"url", descriptor.url.toString().toStdString()},
                             {"filename", descriptor.filename.toStdString()},
                             {"sha256", descriptor.sha256.toStdString()},
                             {"etag", etag ? nlohmann::ordered_json(etag) : nlohmann::ordered_json(nullptr)},
                             {"lastModified", lastModified.isNull() ? nlohmann::ordered_json(nullptr)
                                                                    : nlohmann::ordered_json(lastModified.toStdString())},
                             {"expectedBytes", descriptor.sizeBytes},
                             {"downloadedBytes", bytes.size()},
                             {"updatedAt", "2025-01-01T00:00:00.000Z"}});
    }

    QTemporaryDir support;
};

class NginxDownloadTest : public ModelDownloadTest {
protected:
    NginxServer nginx;
};

TEST_F(NginxDownloadTest, ResumesACancelledDownloadWithIfRangeAndInstallsIt) {
    const QByteArray bytes = modelBytes(3 << 20);
    LocalModelDescriptor slow = fileDescriptor(u"slow"_s, nginx.endpoint() + u"/slow"_s, bytes);
    publish(nginx.root(), slow, bytes);
    auto manager = makeManager({slow});

    QObject::connect(manager.get(), &ModelManager::changed, manager.get(), [&manager] {
        if (manager->model(u"slow"_s).downloadedBytes > (256 << 10)) manager->cancelDownload(u"slow"_s);
    });
    EXPECT_THROW(await(manager->download(u"slow"_s)), DownloadJobCancelled);
    const ManagedLocalModel cancelled = manager->model(u"slow"_s);
    EXPECT_EQ(cancelled.state, ModelInstallState::notDownloaded);
    EXPECT_GT(cancelled.downloadedBytes, 256 << 10);
    EXPECT_EQ(QFileInfo(downloads() + u"/slow.gguf.part"_s).size(), cancelled.downloadedBytes);
    const auto resume = readJsonObject(downloads() + u"/slow.resume.json"_s);
    ASSERT_TRUE(resume && (*resume)["etag"].is_string());
    EXPECT_EQ(notPrivate({support.filePath(u"Models"_s), downloads(), downloads() + u"/slow.gguf.part"_s,
                          downloads() + u"/slow.resume.json"_s, downloads() + u"/slow.lock"_s}),
              QStringList());

    QObject::disconnect(manager.get(), &ModelManager::changed, nullptr, nullptr);
    await(manager->download(u"slow"_s));
    EXPECT_EQ(manager->model(u"slow"_s).state, ModelInstallState::downloaded);
    EXPECT_EQ(readBytes(support.filePath(u"Models/slow/slow.bin"_s)), bytes);
    EXPECT_TRUE(QFile::exists(support.filePath(u"Models/slow/install.json"_s)));
    EXPECT_FALSE(QFile::exists(downloads() + u"/slow.resume.json"_s));
    EXPECT_FALSE(QFile::exists(downloads() + u"/slow.gguf.part"_s));
    EXPECT_EQ(notPrivate({support.filePath(u"Models/slow"_s), support.filePath(u"Models/slow/slow.bin"_s),
                          support.filePath(u"Models/slow/install.json"_s)}),
              QStringList());

    const QStringList log = nginx.requestLog();
    ASSERT_EQ(log.size(), 2);
    const QString etag = QString::fromStdString((*resume)["etag"].get<std::string>());
    EXPECT_TRUE(log[1].contains(u"206 \"bytes=%1-\" \"%2\""_s.arg(cancelled.downloadedBytes).arg(etag)))
        << log[1].toStdString();
}

TEST_F(NginxDownloadTest, FollowsRedirectsLikeTheModelHostSends) {
    const QByteArray bytes = modelBytes(70'000);
    const LocalModelDescriptor served = fileDescriptor(u"m"_s, nginx.endpoint(), bytes);
    publish(nginx.root(), served, bytes);
    LocalModelDescriptor redirected = served;
    redirected.url = QUrl(nginx.endpoint() + u"/redirect"_s + served.url.path() + u"?download=true"_s);
    // Resuming follows the redirect with its range; the partial is validated by date.
    const QDateTime modified = QFileInfo(nginx.root() + served.url.path()).lastModified().toUTC();
    leavePartial(redirected, bytes.left(30'000), nullptr,
                 QLocale::c().toString(modified, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s));
    auto manager = makeManager({redirected});
    await(manager->download(u"m"_s));
    EXPECT_EQ(readBytes(support.filePath(u"Models/m/m.bin"_s)), bytes);
    const QStringList log = nginx.requestLog();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(u" 302 "_s)) << log[0].toStdString();
    EXPECT_TRUE(log[1].contains(u" 206 \"bytes=30000-\""_s)) << log[1].toStdString();
}

TEST_F(NginxDownloadTest, DiscardsBytesThatFailVerification) {
    const QByteArray bytes = modelBytes(5000);
    const LocalModelDescriptor model = fileDescriptor(u"m"_s, nginx.endpoint(), bytes);
    publish(nginx.root(), model, modelBytes(5000, 'z'));
    auto manager = makeManager({model});
    EXPECT_EQ(failureOf(manager->download(u"m"_s)),
              u"Bad state: The downloaded file failed SHA-256 verification and was discarded."_s);
    EXPECT_EQ(manager->model(u"m"_s).state, ModelInstallState::error);
    EXPECT_FALSE(QFile::exists(downloads() + u"/m.gguf.part"_s));
    EXPECT_FALSE(QFile::exists(support.filePath(u"Models/m/m.bin"_s)));
}

TEST_F(NginxDownloadTest, ReportsHttpStatusFailures) {
    const LocalModelDescriptor missing = fileDescriptor(u"missing"_s, nginx.endpoint(), modelBytes(10));
    auto manager = makeManager({missing});
    EXPECT_EQ(failureOf(manager->download(u"missing"_s)),
              u"HttpException: Hugging Face returned HTTP 404., uri = "_s + missing.url.toString());
    EXPECT_EQ(manager->model(u"missing"_s).error,
              u"HttpException: Hugging Face returned HTTP 404., uri = "_s + missing.url.toString());
}

TEST_F(NginxDownloadTest, InstallsACompletePartialWithoutAnyRequest) {
    const QByteArray bytes = modelBytes(7000);
    const LocalModelDescriptor model = fileDescriptor(u"m"_s, nginx.endpoint(), bytes);
    writeBytes(downloads() + u"/m.gguf.part"_s, bytes);
    auto manager = makeManager({model});
    await(manager->download(u"m"_s));
    EXPECT_EQ(manager->model(u"m"_s).state, ModelInstallState::downloaded);
    EXPECT_TRUE(nginx.requestLog().isEmpty());
}

TEST_F(NginxDownloadTest, ChecksFreeSpaceBeforeDownloading) {
    const LocalModelDescriptor model = fileDescriptor(u"m"_s, nginx.endpoint(), modelBytes(2'000'000));
    auto manager = makeManager({model}, freeSpace(1'500'000));
    EXPECT_EQ(failureOf(manager->download(u"m"_s)),
              u"Not enough storage. 2.00 MB is required, but only 1.50 MB is available."_s);
    manager = makeManager({model}, freeSpace(std::nullopt));
    EXPECT_EQ(failureOf(manager->download(u"m"_s)),
              u"Quillory could not check available storage, so the download was not started."_s);
    manager = makeManager({model}, {});
    EXPECT_EQ(failureOf(manager->download(u"m"_s)),
              u"Quillory could not check available storage, so the download was not started."_s);
    // The host's answer is missing or of another type.
    manager = makeManager({model}, {.availableStorage = [](QString) { return unanswerableFreeSpace(); }});
    EXPECT_EQ(failureOf(manager->download(u"m"_s)),
              u"Quillory could not check available storage, so the download was not started."_s);
    EXPECT_EQ(manager->model(u"m"_s).state, ModelInstallState::error);
    EXPECT_TRUE(nginx.requestLog().isEmpty());
}

// Every test model sets its headroom to 0; the catalog leaves it unset for the
// file models, which then demand max(size / 10, 512 MiB) on top of the missing bytes.
TEST_F(NginxDownloadTest, DemandsTheDefaultHeadroomWhenTheModelSetsNone) {
    const QByteArray bytes = modelBytes(2'000'000);
    LocalModelDescriptor model = fileDescriptor(u"m"_s, nginx.endpoint(), bytes);
    model.headroomBytes.reset();
    publish(nginx.root(), model, bytes);
    const qint64 required = 2'000'000 + 512LL * 1024 * 1024;
    auto manager = makeManager({model}, freeSpace(required - 1));
    EXPECT_EQ(failureOf(manager->download(u"m"_s)),
              u"Not enough storage. 539 MB is required, but only 539 MB is available."_s);
    std::optional<qint64> demanded;
    try {
        await(manager->download(u"m"_s));
    } catch (const InsufficientStorageException &error) {
        demanded = error.requiredBytes();
    }
    EXPECT_EQ(demanded, required);
    manager = makeManager({model}, freeSpace(required));
    await(manager->download(u"m"_s));
    EXPECT_EQ(manager->model(u"m"_s).state, ModelInstallState::downloaded);
}

TEST_F(NginxDownloadTest, RunsOneDownloadAtATime) {
    const QByteArray bytes = modelBytes(1 << 20);
    const LocalModelDescriptor first = fileDescriptor(u"first"_s, nginx.endpoint() + u"/slow"_s, bytes);
    const LocalModelDescriptor second = fileDescriptor(u"second"_s, nginx.endpoint(), bytes);
    publish(nginx.root(), first, bytes);
    auto manager = makeManager({first, second});
    auto running = manager->download(u"first"_s);
    EXPECT_EQ(failureOf(manager->download(u"second"_s)), u"Bad state: Finish or cancel the current model download first."_s);
    await(std::move(running));
    EXPECT_EQ(manager->model(u"first"_s).state, ModelInstallState::downloaded);
    EXPECT_EQ(manager->model(u"second"_s).state, ModelInstallState::notDownloaded);
}

TEST_F(NginxDownloadTest, InstallsAnArchiveNextToItsParentAndRefusesCraftedOnes) {
    const QByteArray parentBytes = modelBytes(100);
    const LocalModelDescriptor parent = fileDescriptor(u"parent"_s, nginx.endpoint(), parentBytes);
    publish(nginx.root(), parent, parentBytes);

    QTemporaryDir work;
    auto archiveModel = [&](const QString &id, const QList<ZipEntry> &entries) {
        const QString zip = work.filePath(id + u".zip"_s);
        writeZip(zip, entries);
        const QByteArray bytes = readBytes(zip);
        LocalModelDescriptor descriptor = fileDescriptor(id, nginx.endpoint(), bytes);
        descriptor.assetType = ModelAssetType::coreMlCompiledModelArchive;
        descriptor.parentModelId = u"parent"_s;
        descriptor.installedName = u"encoder.mlmodelc"_s;
        publish(nginx.root(), descriptor, bytes);
        return descriptor;
    };
    const LocalModelDescriptor good = archiveModel(u"good"_s, {{u"encoder.mlmodelc/weights/w.bin"_s, "weights"},
                                                               {u"encoder.mlmodelc/model.mil"_s, "mil"}});
    const LocalModelDescriptor empty = archiveModel(u"empty"_s, {{u"encoder.mlmodelc/"_s, {}, {}, true}});
    const LocalModelDescriptor escaping = archiveModel(u"escaping"_s, {{u"../../../escaped.txt"_s, "gotcha"}});
    const LocalModelDescriptor linking = archiveModel(
        u"linking"_s, {{u"encoder.mlmodelc/link"_s, {}, work.path()}, {u"encoder.mlmodelc/link/escaped.txt"_s, "x"}});
    auto manager = makeManager({parent, good, empty, escaping, linking});

    EXPECT_EQ(failureOf(manager->download(u"good"_s)),
              u"Bad state: Download Whisper Large-v3-Turbo Q5 before its Core ML accelerator."_s);
    EXPECT_TRUE(QFile::exists(downloads() + u"/good.gguf.part"_s)) << "the verified archive stays";

    await(manager->download(u"parent"_s));
    await(manager->download(u"good"_s));
    EXPECT_EQ(readBytes(support.filePath(u"Models/parent/encoder.mlmodelc/weights/w.bin"_s)), "weights");
    EXPECT_TRUE(QFile::exists(support.filePath(u"Models/parent/good.install.json"_s)));
    EXPECT_EQ(notPrivate({support.filePath(u"Models/parent/encoder.mlmodelc"_s),
                          support.filePath(u"Models/parent/encoder.mlmodelc/weights"_s),
                          support.filePath(u"Models/parent/encoder.mlmodelc/weights/w.bin"_s),
                          support.filePath(u"Models/parent/good.install.json"_s)}),
              QStringList());
    EXPECT_FALSE(QFile::exists(downloads() + u"/good.gguf.part"_s));

    EXPECT_EQ(failureOf(manager->download(u"empty"_s)),
              u"Bad state: The Core ML archive did not contain the expected compiled encoder."_s);
    for (const QString &id : {u"escaping"_s, u"linking"_s}) {
        EXPECT_TRUE(failureOf(manager->download(id)).startsWith(u"Bad state: Core ML encoder extraction failed: "_s))
            << id.toStdString();
    }
    const QStringList leftovers = QDir(downloads()).entryList({u"*.extracting"_s}, QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u", "_s).toStdString();
    EXPECT_FALSE(QFile::exists(work.filePath(u"escaped.txt"_s)));
    EXPECT_FALSE(QFile::exists(support.filePath(u"escaped.txt"_s)));
    EXPECT_FALSE(QFile::exists(QDir::cleanPath(support.filePath(u"../escaped.txt"_s))));
}

// Misbehaviour nginx never shows, from a server scripted by hand.
struct Misbehaviour {
    const char *name;
    bool resume;                    // start from a partial download
    std::function<ScriptedHttpServer::Answer(const QByteArray &, const QByteArray &)> answer;  // (request, file)
    const char16_t *failure;        // null: the download succeeds
    bool discardsPartial = false;   // a failure that leaves no partial download behind
};

QByteArray ok200(const QByteArray &body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nETag: \"v1\"";
}

TEST_F(ModelDownloadTest, SurvivesServersThatMisbehave) {
    const QByteArray bytes = modelBytes(50'000);
    const QByteArray partial = bytes.left(20'000);
    const std::vector<Misbehaviour> rows{
        {"wrongRangeTotalRestartsFromZero", true,
         [](const QByteArray &request, const QByteArray &file) -> ScriptedHttpServer::Answer {
             if (request.contains("range:")) {
                 return {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 20000-49999/99999\r\nContent-Length: 30000",
                         file.mid(20'000)};
             }
             return {ok200(file), file};
         },
         nullptr},
        {"rangeIgnoredRestartsInTheSameResponse", true,
         [](const QByteArray &, const QByteArray &file) -> ScriptedHttpServer::Answer { return {ok200(file), file}; },
         nullptr},
        {"rangeNotSatisfiableRestarts", true,
         [](const QByteArray &request, const QByteArray &file) -> ScriptedHttpServer::Answer {
             if (request.contains("range:")) return {"HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0", {}};
             return {ok200(file), file};
         },
         nullptr},
        {"freshDownloadAnswered206", false,
         [](const QByteArray &, const QByteArray &file) -> ScriptedHttpServer::Answer {
             return {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-49999/50000\r\nContent-Length: 50000", file};
         },
         u"HttpException: Hugging Face returned HTTP 206., uri = "},
        {"lengthOneByteShort", true,
         [](const QByteArray &, const QByteArray &file) -> ScriptedHttpServer::Answer {
             return {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 20000-49999/50000\r\nContent-Length: 29999",
                     file.mid(20'000, 29'999)};
         },
         u"Bad state: The server returned 30 KB but 30 KB was expected."},
        {"connectionCutMidBody", false,
         [](const QByteArray &, const QByteArray &file) -> ScriptedHttpServer::Answer {
             return {ok200(file), file.left(10'000), true};
         },
         u"HttpException: "},
        {"endlessBodyWithoutLengthIsCutAtTheModelSize", false,
         [](const QByteArray &, const QByteArray &file) -> ScriptedHttpServer::Answer {
             return {"HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nConnection: close", file + modelBytes(300'000, 'e'), true};
         },
         u"Bad state: The server sent more than the model's size (50 KB); the partial download was discarded.", true},
        {"overlongResumedBody", true,
         [](const QByteArray &, const QByteArray &file) -> ScriptedHttpServer::Answer {
             return {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 20000-49999/50000\r\nConnection: close",
                     file.mid(20'000) + "trailing garbage", true};
         },
         u"Bad state: The server sent more than the model's size (50 KB); the partial download was discarded.", true},
        {"redirectLoop", false,
         [](const QByteArray &, const QByteArray &) -> ScriptedHttpServer::Answer {
             return {"HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0", {}};
         },
         u"HttpException: The server redirected more than 10 times (a redirect loop)., uri = "},
        {"redirectToAFile", false,
         [](const QByteArray &, const QByteArray &) -> ScriptedHttpServer::Answer {
             return {"HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0", {}};
         },
         u"HttpException: The server redirected to an address that cannot be downloaded: file:///etc/passwd., uri = "},
    };
    for (const Misbehaviour &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir directory;
        ScriptedHttpServer server([&row, &bytes](const QByteArray &request) { return row.answer(request.toLower(), bytes); });
        const LocalModelDescriptor model = fileDescriptor(u"m"_s, server.endpoint(), bytes);
        ModelManager manager(directory.path(), {model}, freeSpace(kPlenty));
        await(manager.initialize());
        const QString partialPath = directory.filePath(u"Models/.downloads/m.gguf.part"_s);
        if (row.resume) {
            writeBytes(partialPath, partial);
            writeJsonAtomically(directory.filePath(u"Models/.downloads/m.resume.json"_s),
                                {{"modelId", "m"}, {"url", model.url.toString().toStdString()},
                                 {"expectedBytes", model.sizeBytes}, {"etag", "\"v1\""}});
        }
        const QString outcome = failureOf(manager.download(u"m"_s));
        if (!row.failure) {
            EXPECT_EQ(outcome, u"(no failure)"_s);
            EXPECT_EQ(readBytes(directory.filePath(u"Models/m/m.bin"_s)), bytes);
            continue;
        }
        EXPECT_TRUE(outcome.startsWith(QString::fromUtf16(row.failure))) << outcome.toStdString();
        EXPECT_EQ(manager.model(u"m"_s).state, ModelInstallState::error);
        EXPECT_EQ(manager.model(u"m"_s).error, outcome);
        if (row.discardsPartial) {
            EXPECT_FALSE(QFile::exists(partialPath));
            EXPECT_FALSE(QFile::exists(directory.filePath(u"Models/.downloads/m.resume.json"_s)));
        } else if (row.resume) {
            EXPECT_EQ(readBytes(partialPath), partial) << "nothing was written";
        }
    }
}

TEST_F(ModelDownloadTest, AConnectionCutLeavesAResumablePartial) {
    const QByteArray bytes = modelBytes(50'000);
    bool cut = true;
    ScriptedHttpServer server([&](const QByteArray &request) -> ScriptedHttpServer::Answer {
        if (std::exchange(cut, false)) return {ok200(bytes), bytes.left(12'000), true};
        EXPECT_TRUE(request.toLower().contains("range: bytes=12000-")) << request.toStdString();
        EXPECT_TRUE(request.toLower().contains("if-range: \"v1\"")) << request.toStdString();
        return {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 12000-49999/50000\r\nContent-Length: 38000",
                bytes.mid(12'000)};
    });
    const LocalModelDescriptor model = fileDescriptor(u"m"_s, server.endpoint(), bytes);
    auto manager = makeManager({model});
    EXPECT_THROW(await(manager->download(u"m"_s)), HttpException);
    EXPECT_EQ(manager->model(u"m"_s).downloadedBytes, 12'000);
    await(manager->download(u"m"_s));
    EXPECT_EQ(readBytes(support.filePath(u"Models/m/m.bin"_s)), bytes);
}

// Whether a partial left by an earlier run is resumed, from what its record says.
struct PartialCase {
    const char *name;
    std::function<void(nlohmann::ordered_json &record)> edit;  // of a record that describes the partial
    qint64 partialBytes;
    const char *ifRange;  // null: the partial is discarded and the download starts at byte 0
};

TEST_F(ModelDownloadTest, ResumesOnlyAPartialProvenToBelongToTheSameFile) {
    const QByteArray bytes = modelBytes(50'000);
    const QByteArray date = "Wed, 01 Jan 2025 00:00:00 GMT";
    auto set = [](const char *key, nlohmann::ordered_json value) {
        return [key, value](nlohmann::ordered_json &record) { record[key] = value; };
    };
    const std::vector<PartialCase> rows{
        {"strongETag", [](nlohmann::ordered_json &) {}, 20'000, "\"v1\""},
        {"lastModifiedOnly", set("etag", nullptr), 20'000, date.constData()},
        {"weakETagFallsBackToTheDate", set("etag", "W/\"v1\""), 20'000, date.constData()},
        {"olderRecordWithoutFilenameOrDigest",
         [](nlohmann::ordered_json &record) {
             record.erase("filename");
             record.erase("sha256");
         },
         20'000, "\"v1\""},
        {"weakETagAlone",
         [](nlohmann::ordered_json &record) {
             record["etag"] = "W/\"v1\"";
             record["lastModified"] = nullptr;
         },
         20'000, nullptr},
        {"noValidator",
         [](nlohmann::ordered_json &record) {
             record["etag"] = nullptr;
             record["lastModified"] = nullptr;
         },
         20'000, nullptr},
        {"anotherUrl", set("url", "http://127.0.0.1:9/elsewhere"), 20'000, nullptr},
        {"anotherSize", set("expectedBytes", 50'001), 20'000, nullptr},
        {"anotherFilename", set("filename", "other.bin"), 20'000, nullptr},
        {"anotherDigest", set("sha256", std::string(64, '0')), 20'000, nullptr},
        {"anotherModel", set("modelId", "other"), 20'000, nullptr},
        {"noRecord", nullptr, 20'000, nullptr},
        {"damagedRecord", set("expectedBytes", "50000"), 20'000, nullptr},
        {"partialLongerThanTheModel", [](nlohmann::ordered_json &) {}, 50'001, nullptr},
    };
    for (const PartialCase &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir directory;
        ScriptedHttpServer server([&bytes](const QByteArray &request) -> ScriptedHttpServer::Answer {
            const QByteArray lower = request.toLower();
            const qsizetype at = lower.indexOf("range: bytes=");
            if (at < 0) return {ok200(bytes) + "\r\nLast-Modified: Wed, 01 Jan 2025 00:00:00 GMT", bytes};
            const qint64 from = lower.mid(at + 13, lower.indexOf('-', at + 13) - at - 13).toLongLong();
            return {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + "-49999/50000"
                        + "\r\nContent-Length: " + QByteArray::number(50'000 - from) + "\r\nETag: \"v1\"",
                    bytes.mid(from)};
        });
        const LocalModelDescriptor model = fileDescriptor(u"m"_s, server.endpoint(), bytes);
        const QString downloadsPath = directory.filePath(u"Models/.downloads"_s);
        writeBytes(downloadsPath + u"/m.gguf.part"_s, (bytes + "x").left(row.partialBytes));
        if (row.edit) {
            nlohmann::ordered_json record{{"modelId", "m"},
                                          {"url", model.url.toString().toStdString()},
                                          {"filename", model.filename.toStdString()},
                                          {"sha256", model.sha256.toStdString()},
                                          {"etag", "\"v1\""},
                                          {"lastModified", date.toStdString()},
                                          {"expectedBytes", model.sizeBytes},
                                          {"downloadedBytes", row.partialBytes},
                                          {"updatedAt", "2025-01-01T00:00:00.000Z"}};
            row.edit(record);
            writeJsonAtomically(downloadsPath + u"/m.resume.json"_s, record);
        }
        ModelManager manager(directory.path(), {model}, freeSpace(kPlenty));
        await(manager.initialize());
        await(manager.download(u"m"_s));
        EXPECT_EQ(readBytes(directory.filePath(u"Models/m/m.bin"_s)), bytes);
        ASSERT_EQ(server.requests().size(), 1);
        const QByteArray request = server.requests()[0].toLower();
        if (row.ifRange) {
            EXPECT_TRUE(request.contains("range: bytes=" + QByteArray::number(row.partialBytes) + "-"))
                << request.toStdString();
            EXPECT_TRUE(request.contains("if-range: " + QByteArray(row.ifRange).toLower())) << request.toStdString();
        } else {
            EXPECT_FALSE(request.contains("range:")) << request.toStdString();
        }
    }
}

TEST_F(ModelDownloadTest, ASilentServerFailsResumablyAfterTheTimeouts) {
    const QByteArray bytes = modelBytes(50'000);
    int attempt = 0;
    ScriptedHttpServer server([&](const QByteArray &request) -> ScriptedHttpServer::Answer {
        switch (attempt++) {
        case 0: return {.silent = true};                     // accepts the connection, never answers
        case 1: return {ok200(bytes), bytes.left(12'000)};  // goes quiet mid-body, connection open
        default:
            EXPECT_TRUE(request.toLower().contains("range: bytes=12000-")) << request.toStdString();
            return {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 12000-49999/50000\r\nContent-Length: 38000",
                    bytes.mid(12'000)};
        }
    });
    const LocalModelDescriptor model = fileDescriptor(u"m"_s, server.endpoint(), bytes);
    auto manager = makeManager({model});
    manager->setDownloadTimeouts({.connect = std::chrono::milliseconds(300), .idle = std::chrono::milliseconds(400)});
    const QString uri = u", uri = "_s + model.url.toString();
    EXPECT_EQ(failureOf(manager->download(u"m"_s)),
              u"HttpException: The server did not answer within 0.3 s; run the download again to resume it."_s + uri);
    EXPECT_EQ(failureOf(manager->download(u"m"_s)),
              u"HttpException: The server sent no data for 0.4 s; run the download again to resume it."_s + uri);
    EXPECT_EQ(manager->model(u"m"_s).state, ModelInstallState::error);
    EXPECT_EQ(manager->model(u"m"_s).downloadedBytes, 12'000);
    await(manager->download(u"m"_s));
    EXPECT_EQ(readBytes(support.filePath(u"Models/m/m.bin"_s)), bytes);
}

// A failure while the existing partial is inspected is recorded like any other
// and leaves no download running.
TEST_F(ModelDownloadTest, AFailureBeforeTheTransferIsRecordedAndReleasesTheManager) {
    const QByteArray bytes = modelBytes(5000);
    ScriptedHttpServer server([&bytes](const QByteArray &) -> ScriptedHttpServer::Answer { return {ok200(bytes), bytes}; });
    const LocalModelDescriptor stuck = fileDescriptor(u"stuck"_s, server.endpoint(), bytes);
    LocalModelDescriptor other = fileDescriptor(u"other"_s, server.endpoint(), bytes);
    auto manager = makeManager({stuck, other});
    // A partial longer than the model must be discarded, but its record cannot be deleted.
    writeBytes(downloads() + u"/stuck.gguf.part"_s, bytes + "extra");
    writeBytes(downloads() + u"/stuck.resume.json/blocker"_s, "x");
    const QString failure = failureOf(manager->download(u"stuck"_s));
    EXPECT_TRUE(failure.startsWith(u"FileSystemException: Cannot delete file, path = '"_s)) << failure.toStdString();
    EXPECT_EQ(manager->model(u"stuck"_s).state, ModelInstallState::error);
    EXPECT_EQ(manager->model(u"stuck"_s).error, failure);
    await(manager->download(u"other"_s));
    EXPECT_EQ(manager->model(u"other"_s).state, ModelInstallState::downloaded);
}

TEST_F(ModelDownloadTest, SaysWhyTheModelsFolderCannotBeUsed) {
    const LocalModelDescriptor model = fileDescriptor(u"m"_s, u"http://127.0.0.1:9"_s, modelBytes(10));
    writeBytes(support.filePath(u"Models"_s), "a file where the folder should be");
    auto manager = makeManager({model});
    const QString failure = failureOf(manager->download(u"m"_s));
    EXPECT_TRUE(failure.startsWith(u"FileSystemException: Cannot create directory, path = '"_s + downloads() + u"'"_s))
        << failure.toStdString();
    EXPECT_EQ(manager->model(u"m"_s).error, failure);
}

// Two managers on one data folder stand for two Quillory processes: the lock
// is the same flock either way (the command-line test uses real processes).
TEST_F(NginxDownloadTest, OneDownloadOfAModelAtATimeAcrossManagers) {
    const QByteArray bytes = modelBytes(3 << 20);
    const LocalModelDescriptor model = fileDescriptor(u"m"_s, nginx.endpoint() + u"/slow"_s, bytes);
    publish(nginx.root(), model, bytes);
    auto first = makeManager({model});
    auto second = makeManager({model});
    auto running = first->download(u"m"_s);
    EXPECT_EQ(failureOf(second->download(u"m"_s)),
              u"Bad state: Test m is already being downloaded by another Quillory process."_s);
    EXPECT_EQ(failureOf(second->remove(u"m"_s)),
              u"Bad state: Test m is being downloaded by another Quillory process; stop that download first."_s);
    await(std::move(running));
    EXPECT_EQ(readBytes(support.filePath(u"Models/m/m.bin"_s)), bytes);
    await(second->remove(u"m"_s));
    EXPECT_FALSE(QFile::exists(support.filePath(u"Models/m/m.bin"_s)));
}

QCoro::Task<bool> answerInstalled(bool installed) {
    co_return installed;
}

QCoro::Task<> reportProgress(ModelManager::ProgressCallback onProgress) {
    onProgress(0.25);
    onProgress(1.5);
    co_return;
}

TEST_F(ModelDownloadTest, ExternalDirectoriesAreFetchedByTheHost) {
    LocalModelDescriptor external = fileDescriptor(u"ext"_s, u"http://127.0.0.1:9"_s, {});
    external.assetType = ModelAssetType::externalModelDirectory;
    external.sizeBytes = 1000;
    external.displayName = u"Parakeet TDT 0.6B v3"_s;
    auto manager = makeManager({external});
    EXPECT_EQ(failureOf(manager->download(u"ext"_s)),
              u"Unsupported operation: Parakeet TDT 0.6B v3 is not supported on this platform."_s);

    // The program's speech kit: it reports progress, then says whether the set is complete.
    bool complete = false;
    ModelHostOperations host = freeSpace(kPlenty);
    host.downloadExternal = [](QString, QString, ModelManager::ProgressCallback onProgress) {
        return reportProgress(std::move(onProgress));
    };
    host.isExternalInstalled = [&complete](QString, QString) { return answerInstalled(complete); };
    manager = makeManager({external}, host);
    QList<qint64> progress;
    QObject::connect(manager.get(), &ModelManager::changed, manager.get(),
                     [&] { progress << manager->model(u"ext"_s).downloadedBytes; });
    EXPECT_EQ(failureOf(manager->download(u"ext"_s)),
              u"Bad state: whisper.cpp did not install a complete Parakeet TDT 0.6B v3 model set."_s);
    EXPECT_TRUE(progress.contains(250));
    EXPECT_TRUE(progress.contains(1000));

    complete = true;
    await(manager->download(u"ext"_s));
    EXPECT_EQ(manager->model(u"ext"_s).state, ModelInstallState::downloaded);
}

}  // namespace
