#pragma once

#include "models/LocalModelDescriptor.h"
#include "models/ModelManager.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quillory::test {

// Deterministic bytes for test model files.
QByteArray modelBytes(qint64 size, char seed = 'q');
QString sha256Hex(const QByteArray &bytes);

// A small file asset served at <endpoint>/<repository>/resolve/main/<filename>.
LocalModelDescriptor fileDescriptor(const QString &modelId, const QString &endpoint, const QByteArray &contents);
// The compiled-in catalog with the size and digest of some entries (model id ->
// file) taken from local files, so that "installing" such a model is copying
// its file into place.
QList<LocalModelDescriptor> catalogWithFiles(const QHash<QString, QString> &fileOfModel);

// Writes `contents` where the descriptor's URL path points, under `root`.
void publish(const QString &root, const LocalModelDescriptor &descriptor, const QByteArray &contents);

void writeBytes(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);

// Platform operations that answer every free-space query with `bytes`.
ModelHostOperations freeSpace(std::optional<qint64> bytes);

// Records every state a model passes through.
class StateRecorder : public QObject {
public:
    StateRecorder(ModelManager &manager, QString modelId);
    QList<ModelInstallState> states;

private:
    ModelManager &m_manager;
    QString m_modelId;
};

}  // namespace quillory::test
