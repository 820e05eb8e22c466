#include "PreferencesFile.h"

#include "quillory/Background.h"
#include "quillory/PrivateFiles.h"
#include "channel/Errors.h"
#include "io/AtomicFile.h"
#include "io/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>

namespace quillory {

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

ordered_json readFile(const QString &path) {
    QFile file(path);
    if (!file.exists()) return ordered_json::object();
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemException(u"Cannot open file"_s, path, errno);
    const QByteArray bytes = file.readAll();
    QString damage;
    try {
        ordered_json values = JsonReader::parse(bytes);
        if (values.is_object()) return values;
        damage = u"it holds no JSON object"_s;
    } catch (const FormatException &error) {
        damage = error.message();
    }
    throw FormatException(u"The preferences file "_s + path + u" is damaged ("_s + damage
                          + u"); fix or remove it to start over with default settings."_s);
}

ordered_json toJson(const Value &value) {
    if (value.isNull() || value.isList() || value.isMap()) {
        throw ArgumentError(u"Preferences hold only booleans, integers, reals and texts"_s);
    }
    return value.toJson();
}

}  // namespace

PreferencesFile::Snapshot::Snapshot(ordered_json values, QString keyPrefix, QString path)
    : m_values(std::move(values)), m_keyPrefix(std::move(keyPrefix)), m_path(std::move(path)) {}

const ordered_json *PreferencesFile::Snapshot::find(const QString &key) const {
    const auto it = m_values.find((m_keyPrefix + key).toStdString());
    if (it == m_values.end() || it->is_null()) return nullptr;
    return &*it;
}

void PreferencesFile::Snapshot::wrongType(const QString &key, const char *expected) const {
    throw FormatException(u"The preference \""_s + m_keyPrefix + key + u"\" in "_s + m_path + u" is not "_s
                          + QString::fromLatin1(expected));
}

std::optional<bool> PreferencesFile::Snapshot::boolValue(const QString &key) const {
    const ordered_json *value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) wrongType(key, "a boolean");
    return value->get<bool>();
}

std::optional<qint64> PreferencesFile::Snapshot::intValue(const QString &key) const {
    const ordered_json *value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_number_integer()) wrongType(key, "an integer");
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
        wrongType(key, "a 64-bit integer");
    }
    return static_cast<qint64>(value->get<std::int64_t>());
}

std::optional<QString> PreferencesFile::Snapshot::json(const QString &key) const {
    const ordered_json *value = find(key);
    if (!value) return std::nullopt;
    return QString::fromStdString(value->dump());
}

std::optional<QString> PreferencesFile::Snapshot::textValue(const QString &key) const {
    const ordered_json *value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) wrongType(key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

PreferencesFile::PreferencesFile(QString path, QString keyPrefix)
    : m_path(std::move(path)), m_keyPrefix(std::move(keyPrefix)) {
    m_worker.setMaxThreadCount(1);
}

PreferencesFile::~PreferencesFile() {
    m_worker.waitForDone();
}

QCoro::Task<PreferencesFile::Snapshot> PreferencesFile::read() {
    QString path = m_path;
    QString keyPrefix = m_keyPrefix;
    auto work = [path] { return readFile(path); };
    ordered_json values = co_await runInBackground(&m_worker, std::move(work));
    co_return Snapshot(std::move(values), std::move(keyPrefix), std::move(path));
}

QCoro::Task<> PreferencesFile::write(ValueMap values) {
    auto work = [path = m_path, prefix = m_keyPrefix, values = std::move(values)] {
        PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
        QLockFile lock(path + u".lock"_s);
        if (!lock.lock()) throw FileSystemException(u"Cannot lock file"_s, path + u".lock"_s);
        ordered_json contents = readFile(path);
        for (const auto &[key, value] : values) {
            const std::string name = (prefix + key).toStdString();
            if (value.isNull()) {
                contents.erase(name);
            } else {
                contents[name] = toJson(value);
            }
        }
        writeFileAtomically(path, QByteArray::fromStdString(contents.dump()));
    };
    co_await runInBackground(&m_worker, std::move(work));
}

}  // namespace quillory
