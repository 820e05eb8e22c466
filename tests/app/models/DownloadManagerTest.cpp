#include "channel/Errors.h"
#include "io/AtomicFile.h"
#include "models/DownloadManager.h"
#include "models/ModelErrors.h"
#include "models/ModelManager.h"
#include "support/Await.h"
#include "support/ModelFixtures.h"
#include "support/NginxServer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

class DownloadManagerTest : public ::testing::Test {
protected:
    DownloadManagerTest() {
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s}) {
            // "a" is stopped part-way in one test: larger than what the loopback
            // socket buffers can deliver in one go.
            const qint64 size = id == u"a" ? 8'000'000 : 1'500'000;
            const QByteArray bytes = modelBytes(size, char('a' + catalog.size()));
            catalog << fileDescriptor(id, nginx.endpoint() + u"/slow"_s, bytes);
            publish(nginx.root(), catalog.last(), bytes);
        }
        catalog << fileDescriptor(u"absent"_s, nginx.endpoint(), modelBytes(10));
    }

    struct Stack {
        std::unique_ptr<ModelManager> models;
        std::unique_ptr<DownloadManager> downloads;
    };
    Stack start() {
        Stack stack;
        stack.models = std::make_unique<ModelManager>(support.path(), catalog, freeSpace(qint64(1) << 40));
        await(stack.models->initialize());
        ModelManager *models = stack.models.get();
        stack.downloads = std::make_unique<DownloadManager>(
            *models, std::make_unique<JsonFileDownloadQueueStore>([models] { return models->layout().queueFile(); }));
        await(stack.downloads->initialize());
        return stack;
    }
    QStringList storedQueue() const {
        QStringList ids;
        if (const auto queue = readJsonObject(support.filePath(u"Models/.downloads/queue.json"_s))) {
            for (const auto &id : (*queue)["modelIds"]) {
                if (id.is_string()) ids << QString::fromStdString(id.get<std::string>());
            }
        }
        return ids;
    }

    NginxServer nginx;
    QTemporaryDir support;
    QList<LocalModelDescriptor> catalog;
};

TEST_F(DownloadManagerTest, RunsDownloadsInOrderAndCancelsThem) {
    Stack stack = start();
    DownloadManager &queue = *stack.downloads;
    EXPECT_THROW(await(DownloadManager(*stack.models, nullptr).enqueue(u"a"_s)), StateError);

    auto a = queue.enqueue(u"a"_s);
    auto aAgain = queue.enqueue(u"a"_s);
    auto b = queue.enqueue(u"b"_s);
    auto c = queue.enqueue(u"c"_s);
    ASSERT_TRUE(test::waitUntil([&queue] { return queue.activeModelId().has_value(); }));
    EXPECT_EQ(queue.activeModelId(), u"a"_s);
    EXPECT_EQ(readJsonObject(support.filePath(u"Models/.downloads/queue.json"_s)).value()["version"], 1);
    EXPECT_EQ(queue.snapshot().modelIds, QStringList({u"b"_s, u"c"_s}));
    EXPECT_EQ(queue.queuePosition(u"b"_s), 1);
    EXPECT_FALSE(queue.queuePosition(u"a"_s).has_value());
    EXPECT_FALSE(queue.isQueued(u"a"_s));
    EXPECT_TRUE(queue.isQueued(u"c"_s));

    await(queue.cancel(u"b"_s));
    EXPECT_THROW(await(std::move(b)), DownloadJobCancelled);
    EXPECT_EQ(storedQueue(), QStringList({u"a"_s, u"c"_s}));

    await(queue.cancelAndWait(u"a"_s));
    EXPECT_THROW(await(std::move(a)), DownloadJobCancelled);
    EXPECT_THROW(await(std::move(aAgain)), DownloadJobCancelled);
    EXPECT_EQ(stack.models->model(u"a"_s).state, ModelInstallState::notDownloaded);

    await(std::move(c));
    EXPECT_EQ(stack.models->model(u"c"_s).state, ModelInstallState::downloaded);
    EXPECT_TRUE(test::waitUntil([this] { return storedQueue().isEmpty(); }));
    EXPECT_FALSE(queue.activeModelId().has_value());
}

TEST_F(DownloadManagerTest, AFailedDownloadDoesNotStopTheQueue) {
    Stack stack = start();
    auto absent = stack.downloads->enqueue(u"absent"_s);
    auto c = stack.downloads->enqueue(u"c"_s);
    EXPECT_THROW(await(std::move(absent)), HttpException);
    await(std::move(c));
    EXPECT_EQ(stack.models->model(u"c"_s).state, ModelInstallState::downloaded);
}

TEST_F(DownloadManagerTest, RestoresTheQueueAfterAQuitAndResumes) {
    {
        Stack stack = start();
        auto a = stack.downloads->enqueue(u"a"_s);
        auto b = stack.downloads->enqueue(u"b"_s);
        QObject::connect(stack.models.get(), &ModelManager::changed, stack.models.get(), [&stack] {
            if (stack.models->model(u"a"_s).downloadedBytes > 100'000) stack.downloads->dispose();
        });
        EXPECT_THROW(await(std::move(a)), DownloadJobCancelled);
        EXPECT_THROW(await(std::move(b)), DownloadJobCancelled);
        EXPECT_EQ(storedQueue(), QStringList({u"a"_s, u"b"_s})) << "the file keeps the ids for the next start";
    }
    const qint64 partial = QFileInfo(support.filePath(u"Models/.downloads/a.gguf.part"_s)).size();
    ASSERT_GT(partial, 100'000);
    ASSERT_LT(partial, catalog.first().sizeBytes) << "the download was stopped part-way";

    Stack restarted = start();
    EXPECT_EQ(restarted.downloads->activeModelId(), u"a"_s);
    auto b = restarted.downloads->enqueue(u"b"_s);  // joins the restored download
    await(std::move(b));
    EXPECT_EQ(restarted.models->model(u"a"_s).state, ModelInstallState::downloaded);
    EXPECT_EQ(restarted.models->model(u"b"_s).state, ModelInstallState::downloaded);
    const QStringList requests = nginx.requestLog().filter(u"/a.bin"_s);
    ASSERT_EQ(requests.size(), 2);
    const QString resumed = requests.last();
    EXPECT_TRUE(resumed.contains(u"\"bytes=%1-\""_s.arg(partial))) << resumed.toStdString();
}

TEST_F(DownloadManagerTest, RestoresOnlyUsableIdsFromTheFile) {
    writeJsonAtomically(support.filePath(u"Models/.downloads/queue.json"_s),
                        {{"version", 3}, {"modelIds", {"", 7, "c", "no-such-model"}}});
    Stack stack = start();
    EXPECT_EQ(stack.downloads->activeModelId(), u"c"_s);
    EXPECT_EQ(stack.downloads->snapshot().modelIds, QStringList({u"no-such-model"_s}));
    EXPECT_TRUE(test::waitUntil([this] { return storedQueue().isEmpty(); })) << "the unknown id failed and was dropped";
    EXPECT_EQ(stack.models->model(u"c"_s).state, ModelInstallState::downloaded);
}

}  // namespace
