#include "ModelsCommand.h"

#include "base/FormatBytes.h"
#include "channel/Errors.h"
#include "cli/CommandLine.h"
#include "cli/OfferedModels.h"
#include "cli/SpeechKitOperations.h"
#include "platform/linux/InterruptWatcher.h"
#include "models/DownloadManager.h"
#include "models/JsonFileDownloadQueueStore.h"
#include "models/ModelErrors.h"
#include "models/ModelManager.h"
#include "platform/whispercpp/WhisperParakeetSpeechKit.h"
#include "quillory/AppPaths.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

constexpr int kInterrupted = 130;

QString duration(double seconds) {
    const qint64 whole = qint64(seconds + 0.5);
    return u"%1:%2"_s.arg(whole / 60).arg(whole % 60, 2, 10, QChar(u'0'));
}

// One line of progress, redrawn in place on a terminal.
class ProgressBar {
public:
    explicit ProgressBar(qint64 total) : m_total(total), m_terminal(::isatty(STDERR_FILENO)) { m_clock.start(); }

    void update(qint64 bytes, bool force = false) {
        if (!force && m_lastDraw.isValid() && m_lastDraw.elapsed() < 200) return;
        m_lastDraw.start();
        if (m_startBytes < 0) m_startBytes = bytes;
        const double fraction = m_total > 0 ? std::clamp(double(bytes) / double(m_total), 0.0, 1.0) : 0.0;
        const double seconds = std::max(m_clock.elapsed() / 1000.0, 0.001);
        const double rate = double(bytes - m_startBytes) / seconds;
        const int filled = int(fraction * 30);
        QString line = u"["_s + QString(filled, u'#') + QString(30 - filled, u' ') + u"] "_s
                       + u"%1%"_s.arg(int(fraction * 100), 3) + u"  "_s + formatBytes(bytes) + u" of "_s
                       + formatBytes(m_total) + u"  "_s + formatBytes(qint64(rate)) + u"/s"_s;
        if (rate > 0 && bytes < m_total) line += u"  "_s + duration(double(m_total - bytes) / rate) + u" left"_s;
        if (m_terminal) {
            standardError() << u'\r' << line << u"\x1b[K"_s << Qt::flush;
        } else if (int(fraction * 10) != m_lastTenth || force) {
            m_lastTenth = int(fraction * 10);
            standardError() << line << u'\n' << Qt::flush;
        }
    }
    void finish() {
        if (m_terminal) standardError() << u'\n' << Qt::flush;
    }

private:
    qint64 m_total;
    bool m_terminal;
    qint64 m_startBytes = -1;
    int m_lastTenth = -1;
    QElapsedTimer m_clock;
    QElapsedTimer m_lastDraw;
};

QCoro::Task<int> list(ModelManager &models, JsonFileDownloadQueueStore &queue, bool json) {
    const QStringList queued = co_await queue.load();
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const ManagedLocalModel &model : models.models()) {
        if (!isOfferedModel(model.descriptor)) continue;
        const qsizetype position = queued.indexOf(model.descriptor.modelId);
        if (json) {
            nlohmann::ordered_json row;
            row["id"] = model.descriptor.modelId.toStdString();
            row["name"] = model.descriptor.displayName.toStdString();
            row["state"] = modelInstallStateName(model.state).toStdString();
            row["downloadedBytes"] = model.downloadedBytes;
            row["sizeBytes"] = model.descriptor.sizeBytes;
            row["queuePosition"] = position < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(position + 1);
            if (model.error) row["error"] = model.error->toStdString();
            rows.push_back(row);
            continue;
        }
        standardOutput() << model.descriptor.modelId.leftJustified(40) << model.descriptor.displayName.leftJustified(28)
              << modelInstallStateName(model.state).leftJustified(15)
              << (formatBytes(model.downloadedBytes) + u" / "_s + formatBytes(model.descriptor.sizeBytes)).leftJustified(22)
              << (position < 0 ? QString() : u"queued #%1"_s.arg(position + 1)) << u'\n';
        if (model.error) standardOutput() << u"    "_s << *model.error << u'\n';
    }
    if (json) standardOutput() << QString::fromStdString(rows.dump(2)) << u'\n';
    standardOutput().flush();
    co_return 0;
}

QCoro::Task<int> download(ModelManager &models, QString modelId) {
    const ManagedLocalModel before = models.model(modelId);
    if (before.state == ModelInstallState::downloaded) {
        standardOutput() << before.descriptor.displayName << u" is already installed."_s << Qt::endl;
        co_return 0;
    }
    ProgressBar bar(before.descriptor.sizeBytes);
    QObject::connect(&models, &ModelManager::changed, &models,
                     [&models, &bar, modelId] { bar.update(models.model(modelId).downloadedBytes); });
    InterruptWatcher interrupts;
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &models,
                     [&models, modelId] { models.cancelDownload(modelId); });
    try {
        co_await models.download(modelId);
    } catch (const DownloadJobCancelled &) {
        bar.finish();
        standardError() << u"Stopped. Run the same command again to resume the download."_s << Qt::endl;
        co_return kInterrupted;
    }
    bar.update(models.model(modelId).downloadedBytes, true);
    bar.finish();
    standardOutput() << u"Installed "_s << before.descriptor.displayName << u" in "_s
          << models.layout().modelDirectory(before.descriptor) << Qt::endl;
    co_return 0;
}

// Neither installed nor partly downloaded: nothing of the model is on disk.
bool leftNothing(const ModelManager &models, const ManagedLocalModel &model) {
    if (model.state != ModelInstallState::notDownloaded || model.downloadedBytes > 0) return false;
    const ModelLayout &paths = models.layout();
    const LocalModelDescriptor &descriptor = model.descriptor;
    for (const QString &path : {paths.modelFile(descriptor), paths.installedDirectory(descriptor),
                                paths.installMetadataFile(descriptor), paths.partialFile(descriptor)}) {
        if (QFileInfo::exists(path)) return false;
    }
    return descriptor.assetType != ModelAssetType::externalModelDirectory
           || !QFileInfo::exists(paths.modelDirectory(descriptor));
}

QCoro::Task<int> remove(ModelManager &models, QString modelId) {
    const ManagedLocalModel model = models.model(modelId);
    if (leftNothing(models, model)) throw StateError(model.descriptor.displayName + u" is not installed."_s);
    co_await models.remove(modelId);
    standardOutput() << u"Removed "_s << model.descriptor.displayName << u'.' << Qt::endl;
    co_return 0;
}

}  // namespace

QCoro::Task<int> runModelsCommand(QStringList arguments) {
    QCommandLineParser parser;
    const ParsedCommand parsed = parseCommandArguments(parser, commandTable::command(u"models"_s), arguments);
    if (parsed.exitCode) co_return *parsed.exitCode;
    const QString action = parsed.action->name;

    WhisperParakeetSpeechKit speechKit;
    ModelManager models(AppPaths::supportDirectory(), localModelCatalog(), speechKitOperations(speechKit));
    ModelManager *manager = &models;
    JsonFileDownloadQueueStore queue([manager] { return manager->layout().queueFile(); });
    co_await models.initialize();
    if (action == u"list") co_return co_await list(models, queue, parser.isSet(commandTable::option::json));
    const QString modelId = parsed.arguments.first();
    const LocalModelDescriptor *descriptor = models.descriptor(modelId);
    if (!descriptor || !isOfferedModel(*descriptor)) {
        throw ArgumentError(u"no model is called \""_s + modelId + u"\"; see `quillory models list`."_s);
    }
    if (action == u"remove") co_return co_await remove(models, modelId);
    co_return co_await download(models, modelId);
}

}  // namespace quillory::host
