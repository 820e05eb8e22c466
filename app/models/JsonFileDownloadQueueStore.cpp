#include "JsonFileDownloadQueueStore.h"

#include "base/Background.h"
#include "base/DateTime.h"
#include "io/AtomicFile.h"

namespace quillory {

using nlohmann::ordered_json;

JsonFileDownloadQueueStore::JsonFileDownloadQueueStore(std::function<QString()> file) : m_file(std::move(file)) {
    m_worker.setMaxThreadCount(1);
}

JsonFileDownloadQueueStore::~JsonFileDownloadQueueStore() {
    m_worker.waitForDone();
}

QCoro::Task<QStringList> JsonFileDownloadQueueStore::load() {
    QString path;
    try {
        path = m_file();
    } catch (...) {
        co_return QStringList();
    }
    auto work = [path] {
        QStringList ids;
        const auto stored = readJsonObject(path);
        if (!stored) return ids;
        const auto modelIds = stored->find("modelIds");
        if (modelIds == stored->end() || !modelIds->is_array()) return ids;
        for (const ordered_json &id : *modelIds) {
            if (id.is_string() && !id.get<std::string>().empty()) ids << QString::fromStdString(id.get<std::string>());
        }
        return ids;
    };
    co_return co_await runInBackground(&m_worker, std::move(work));
}

QCoro::Task<> JsonFileDownloadQueueStore::save(QStringList modelIds) {
    const QString path = m_file();
    auto work = [path, modelIds] {
        ordered_json queue = ordered_json::object();
        queue["version"] = 1;
        queue["modelIds"] = ordered_json::array();
        for (const QString &id : modelIds) queue["modelIds"].push_back(id.toStdString());
        queue["updatedAt"] = DateTime::now().toUtcIso8601().toStdString();
        writeJsonAtomically(path, queue);
    };
    co_await runInBackground(&m_worker, std::move(work));
}

}  // namespace quillory
