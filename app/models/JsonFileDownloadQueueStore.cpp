#include "JsonFileDownloadQueueStore.h"

#include "quillory/Background.h"
#include "quillory/PrivateFiles.h"
#include "base/DateTime.h"
#include "channel/Errors.h"
#include "io/AtomicFile.h"
#include "io/FileLock.h"

#include <QDir>
#include <QFileInfo>

namespace quillory {

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

QStringList readIds(const QString &path) {
    QStringList ids;
    const auto stored = readJsonObject(path);
    if (!stored) return ids;
    const auto modelIds = stored->find("modelIds");
    if (modelIds == stored->end() || !modelIds->is_array()) return ids;
    for (const ordered_json &id : *modelIds) {
        if (id.is_string() && !id.get<std::string>().empty()) ids << QString::fromStdString(id.get<std::string>());
    }
    return ids;
}

FileLock lockQueue(const QString &path) {
    PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
    return FileLock::acquire(path + u".lock"_s);
}

}  // namespace

JsonFileDownloadQueueStore::JsonFileDownloadQueueStore(std::function<QString()> file) : m_file(std::move(file)) {
    m_worker.setMaxThreadCount(1);
}

JsonFileDownloadQueueStore::~JsonFileDownloadQueueStore() {
    m_worker.waitForDone();
}

QStringList JsonFileDownloadQueueStore::loadNow(const QString &path) {
    try {
        const FileLock lock = lockQueue(path);
        return readIds(path);
    } catch (const FileSystemException &) {
        // No lock can be had (a read-only folder): a reader still sees a whole
        // file, since every writer renames one into place.
        return readIds(path);
    }
}

QStringList JsonFileDownloadQueueStore::updateNow(const QString &path, const Change &change) {
    const FileLock lock = lockQueue(path);
    QStringList ids = readIds(path);
    change(ids);
    ordered_json queue = ordered_json::object();
    queue["version"] = 1;
    queue["modelIds"] = ordered_json::array();
    for (const QString &id : ids) queue["modelIds"].push_back(id.toStdString());
    queue["updatedAt"] = DateTime::now().toUtcIso8601().toStdString();
    writeJsonAtomically(path, queue);
    return ids;
}

QCoro::Task<QStringList> JsonFileDownloadQueueStore::load() {
    QString path;
    try {
        path = m_file();
    } catch (...) {
        co_return QStringList();
    }
    auto work = [path] { return loadNow(path); };
    co_return co_await runInBackground(&m_worker, std::move(work));
}

QCoro::Task<QStringList> JsonFileDownloadQueueStore::update(Change change) {
    const QString path = m_file();
    auto work = [path, change = std::move(change)] { return updateNow(path, change); };
    co_return co_await runInBackground(&m_worker, std::move(work));
}

}  // namespace quillory
