#include "quillory/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillory::AppPaths {

using namespace Qt::StringLiterals;

namespace {
QString overridden(const char *variable, QStandardPaths::StandardLocation fallback) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty()) return value;
    return QStandardPaths::writableLocation(fallback) + u"/Quillory"_s;
}
}  // namespace

QString supportDirectory() {
    return overridden("QUILLORY_DATA_DIR", QStandardPaths::GenericDataLocation);
}

QString configDirectory() {
    return overridden("QUILLORY_CONFIG_DIR", QStandardPaths::GenericConfigLocation);
}

QString historyDatabase() {
    return supportDirectory() + u"/quillory.sqlite"_s;
}

QString modelsDirectory() {
    return supportDirectory() + u"/Models"_s;
}

QString recordingsDirectory() {
    return supportDirectory() + u"/Recordings"_s;
}

QString preferencesFile() {
    return configDirectory() + u"/preferences.json"_s;
}

QString llamaServerProgram() {
    const QString configured = qEnvironmentVariable("QUILLORY_LLAMA_SERVER");
    if (!configured.isEmpty()) return configured;
    if (QCoreApplication::instance()) {
        const QFileInfo installed(QCoreApplication::applicationDirPath() + u'/' + QStringLiteral(QUILLORY_INSTALLED_LLAMA_SERVER));
        if (installed.isExecutable()) return installed.absoluteFilePath();
    }
    return QStringLiteral(QUILLORY_LLAMA_SERVER_PATH);
}

}  // namespace quillory::AppPaths
