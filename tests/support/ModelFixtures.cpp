#include "ModelFixtures.h"

#include "models/LocalModelCatalog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

QByteArray modelBytes(qint64 size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) bytes[i] = char(seed + (i * 7 + i / 251) % 61);
    return bytes;
}

QString sha256Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

LocalModelDescriptor fileDescriptor(const QString &modelId, const QString &endpoint, const QByteArray &contents) {
    LocalModelDescriptor descriptor;
    descriptor.modelId = modelId;
    descriptor.displayName = u"Test "_s + modelId;
    descriptor.repository = u"tests/"_s + modelId;
    descriptor.filename = modelId + u".bin"_s;
    descriptor.sizeBytes = contents.size();
    descriptor.sha256 = sha256Hex(contents);
    descriptor.url = QUrl(endpoint + u'/' + descriptor.repository + u"/resolve/main/"_s + descriptor.filename
                          + u"?download=true"_s);
    descriptor.purpose = ModelPurpose::cleanup;
    descriptor.headroomBytes = 0;
    return descriptor;
}

QList<LocalModelDescriptor> catalogWithFiles(const QHash<QString, QString> &fileOfModel) {
    QList<LocalModelDescriptor> catalog = localModelCatalog();
    for (LocalModelDescriptor &descriptor : catalog) {
        const QString file = fileOfModel.value(descriptor.modelId);
        if (file.isEmpty()) continue;
        const QByteArray bytes = readBytes(file);
        descriptor.sizeBytes = bytes.size();
        descriptor.sha256 = sha256Hex(bytes);
    }
    return catalog;
}

void publish(const QString &root, const LocalModelDescriptor &descriptor, const QByteArray &contents) {
    writeBytes(root + descriptor.url.path(), contents);
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {
QCoro::Task<std::optional<qint64>> answerFreeSpace(std::optional<qint64> bytes) {
    co_return bytes;
}
}  // namespace

ModelHostOperations freeSpace(std::optional<qint64> bytes) {
    return {.availableStorage = [bytes](QString) { return answerFreeSpace(bytes); }};
}

StateRecorder::StateRecorder(ModelManager &manager, QString modelId)
    : m_manager(manager), m_modelId(std::move(modelId)) {
    connect(&manager, &ModelManager::changed, this, [this] {
        const ModelInstallState state = m_manager.model(m_modelId).state;
        if (states.isEmpty() || states.last() != state) states.append(state);
    });
}

}  // namespace quillory::test
