#include "channel/Errors.h"
#include "io/AtomicFile.h"
#include "models/ModelManager.h"
#include "support/Await.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <utime.h>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

class ModelManagerTest : public ::testing::Test {
protected:
    ModelManagerTest() {
        alpha = fileDescriptor(u"alpha"_s, u"http://127.0.0.1:9"_s, alphaBytes);
        encoder = fileDescriptor(u"alpha-encoder"_s, u"http://127.0.0.1:9"_s, modelBytes(64));
        encoder.assetType = ModelAssetType::coreMlCompiledModelArchive;
        encoder.purpose = ModelPurpose::transcriptionAcceleration;
        encoder.parentModelId = u"alpha"_s;
        encoder.installedName = u"alpha.enc"_s;
        external = fileDescriptor(u"ext"_s, u"http://127.0.0.1:9"_s, QByteArray());
        external.assetType = ModelAssetType::externalModelDirectory;
        external.parentModelId = u"ext-dir"_s;
        external.sizeBytes = 5000;
    }

    std::unique_ptr<ModelManager> makeManager() {
        return std::make_unique<ModelManager>(support.path(), QList<LocalModelDescriptor>{alpha, encoder, external});
    }
    QString models() const { return support.filePath(u"Models"_s); }

    QTemporaryDir support;
    QByteArray alphaBytes = modelBytes(4096);
    LocalModelDescriptor alpha, encoder, external;
};

TEST_F(ModelManagerTest, TrustsMetadataAndHashesOnlyWhenItIsMissingOrStale) {
    writeBytes(models() + u"/alpha/alpha.bin"_s, alphaBytes);
    {
        auto manager = makeManager();
        StateRecorder recorder(*manager, u"alpha"_s);
        await(manager->initialize());
        EXPECT_EQ(recorder.states, QList({ModelInstallState::verifying, ModelInstallState::downloaded}));
        const auto metadata = readJsonObject(models() + u"/alpha/install.json"_s);
        ASSERT_TRUE(metadata.has_value());
        EXPECT_EQ(metadata->dump().substr(0, 40), R"({"modelId":"alpha","repository":"tests/a)");
        EXPECT_EQ((*metadata)["sha256"], alpha.sha256.toStdString());
    }
    {
        auto manager = makeManager();
        StateRecorder recorder(*manager, u"alpha"_s);
        await(manager->initialize());
        EXPECT_EQ(recorder.states, QList({ModelInstallState::downloaded})) << "trusted without hashing";
    }
    // A new modification time makes the metadata stale.
    const QByteArray path = QFile::encodeName(models() + u"/alpha/alpha.bin"_s);
    utimbuf times{1'000'000'000, 1'000'000'000};
    ASSERT_EQ(::utime(path.constData(), &times), 0);
    auto manager = makeManager();
    StateRecorder recorder(*manager, u"alpha"_s);
    await(manager->initialize());
    EXPECT_EQ(recorder.states, QList({ModelInstallState::verifying, ModelInstallState::downloaded}));
}

TEST_F(ModelManagerTest, ReadsPartialBrokenAndCorruptedStates) {
    writeBytes(models() + u"/.downloads/alpha.gguf.part"_s, modelBytes(100));
    QDir().mkpath(models() + u"/alpha/alpha.enc"_s);  // an empty encoder directory
    auto manager = makeManager();
    await(manager->initialize());
    EXPECT_EQ(manager->model(u"alpha"_s).state, ModelInstallState::notDownloaded);
    EXPECT_EQ(manager->model(u"alpha"_s).downloadedBytes, 100);
    EXPECT_EQ(manager->model(u"alpha-encoder"_s).state, ModelInstallState::error);
    EXPECT_EQ(manager->model(u"alpha-encoder"_s).error, u"The installed Core ML encoder is incomplete or corrupted."_s);
    EXPECT_EQ(manager->model(u"ext"_s).state, ModelInstallState::notDownloaded);  // no probe offered

    writeBytes(models() + u"/alpha/alpha.bin"_s, alphaBytes.left(4000));
    auto shortFile = makeManager();
    await(shortFile->initialize());
    EXPECT_EQ(shortFile->model(u"alpha"_s).state, ModelInstallState::error);
    EXPECT_EQ(shortFile->model(u"alpha"_s).downloadedBytes, 4000);

    QByteArray corrupted = alphaBytes;
    corrupted[10] = 'X';
    writeBytes(models() + u"/alpha/alpha.bin"_s, corrupted);
    auto corrupt = makeManager();
    await(corrupt->initialize());
    EXPECT_EQ(corrupt->model(u"alpha"_s).error, u"The installed model file is incomplete or corrupted."_s);
    EXPECT_FALSE(QFile::exists(models() + u"/alpha/install.json"_s));
}

TEST_F(ModelManagerTest, InstalledPathNoticesFilesThatVanished) {
    writeBytes(models() + u"/alpha/alpha.bin"_s, alphaBytes);
    auto manager = makeManager();
    EXPECT_THROW(manager->modelsDirectory(), StateError);
    await(manager->initialize());
    EXPECT_EQ(await(manager->installedPath(u"alpha"_s)), models() + u"/alpha/alpha.bin"_s);
    {
        const auto error = test::thrown<StateError>([&] { await(manager->installedPath(u"alpha-encoder"_s)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), u"Test alpha-encoder is not downloaded."_s);
    }
    EXPECT_THROW(await(manager->installedPath(u"nope"_s)), ArgumentError);

    QFile::remove(models() + u"/alpha/alpha.bin"_s);
    {
        const auto error = test::thrown<StateError>([&] { await(manager->installedPath(u"alpha"_s)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), u"Test alpha is missing from local storage."_s);
    }
    EXPECT_EQ(manager->model(u"alpha"_s).state, ModelInstallState::notDownloaded);
}

TEST_F(ModelManagerTest, RemovingAModelRemovesItsCompanions) {
    writeBytes(models() + u"/alpha/alpha.bin"_s, alphaBytes);
    writeBytes(models() + u"/alpha/alpha.enc/weights"_s, "w");
    writeJsonAtomically(models() + u"/alpha/alpha-encoder.install.json"_s,
                        {{"modelId", "alpha-encoder"}, {"installedName", "alpha.enc"},
                         {"sizeBytes", encoder.sizeBytes}, {"sha256", encoder.sha256.toStdString()}});
    writeBytes(models() + u"/.downloads/alpha.gguf.part"_s, "partial");
    auto manager = makeManager();
    await(manager->initialize());
    ASSERT_EQ(manager->model(u"alpha-encoder"_s).state, ModelInstallState::downloaded);

    writeBytes(models() + u"/alpha/notes.txt"_s, "the user's own file");
    await(manager->remove(u"alpha"_s));
    EXPECT_FALSE(QFileInfo::exists(models() + u"/alpha/alpha.enc"_s));
    EXPECT_FALSE(QFileInfo::exists(models() + u"/alpha/alpha.bin"_s));
    EXPECT_FALSE(QFileInfo::exists(models() + u"/.downloads/alpha.gguf.part"_s));
    EXPECT_TRUE(QFileInfo::exists(models() + u"/alpha/notes.txt"_s)) << "a directory that is not empty stays";
    EXPECT_EQ(manager->model(u"alpha-encoder"_s).state, ModelInstallState::notDownloaded);

    QFile::remove(models() + u"/alpha/notes.txt"_s);
    await(manager->remove(u"alpha"_s));
    EXPECT_FALSE(QFileInfo::exists(models() + u"/alpha"_s));
}

TEST_F(ModelManagerTest, NeverRemovesAnythingOutsideTheModelsDirectory) {
    QTemporaryDir outside;
    writeBytes(outside.filePath(u"precious.bin"_s), "keep me");

    LocalModelDescriptor escaping = alpha;
    escaping.modelId = u"escaping"_s;
    escaping.parentModelId = u".."_s;  // its directory would be the support directory itself
    escaping.assetType = ModelAssetType::externalModelDirectory;
    LocalModelDescriptor linked = alpha;
    linked.modelId = u"linked"_s;
    linked.filename = u"precious.bin"_s;
    ModelManager manager(support.path(), {escaping, linked});
    await(manager.initialize());
    ASSERT_TRUE(QFile::link(outside.path(), models() + u"/linked"_s));

    for (const QString &id : {u"escaping"_s, u"linked"_s}) {
        try {
            await(manager.remove(id));
            ADD_FAILURE() << id.toStdString() << " was removed";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), u"Refusing to remove a path outside the Models directory."_s);
        }
    }
    EXPECT_EQ(readBytes(outside.filePath(u"precious.bin"_s)), "keep me");
    EXPECT_TRUE(QFileInfo::exists(support.filePath(u"Models"_s)));
}

}  // namespace
