#include "QuilloryProgram.h"

#include "models/LocalModelCatalog.h"
#include "models/ModelLayout.h"
#include "support/Await.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

namespace quillory::test {

QuilloryProgram::QuilloryProgram(const QByteArray &preferences, const QHash<QString, QString> &installedModels)
    : m_installedModels(installedModels) {
    QFile file(m_config.path() + QStringLiteral("/preferences.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << "cannot write the preferences file";
    file.write(preferences);
    file.close();
    const ModelLayout layout(m_data.path() + QStringLiteral("/Models"));
    for (auto model = installedModels.begin(); model != installedModels.end(); ++model) {
        const LocalModelDescriptor *descriptor = findCatalogModel(model.key());
        EXPECT_TRUE(descriptor) << "no catalog model " << model.key().toStdString();
        if (!descriptor) continue;
        QDir().mkpath(layout.modelDirectory(*descriptor));
        EXPECT_TRUE(QFile::copy(model.value(), layout.modelFile(*descriptor))) << model.value().toStdString();
    }
    QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A session bus of its own, so that nothing reaches the machine's desktop.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                 QStringLiteral("--address=unix:dir=") + m_runtime.path()});
    EXPECT_TRUE(waitUntil([this] { return m_bus.canReadLine() || m_bus.state() == QProcess::NotRunning; }, 10'000));
    m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
    EXPECT_FALSE(m_busAddress.isEmpty()) << "dbus-daemon did not start (install the dbus package)";
}

QuilloryProgram::~QuilloryProgram() {
    if (isRunning()) terminate();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
    m_bus.terminate();
    m_bus.waitForFinished(5'000);
}

QProcessEnvironment QuilloryProgram::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLORY_DATA_DIR"), m_data.path());
    environment.insert(QStringLiteral("QUILLORY_CONFIG_DIR"), m_config.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HF_ENDPOINT"), QStringLiteral("http://127.0.0.1:9"));
    QStringList modelFiles;
    for (const QHash<QString, QString> *models : {&m_installedModels, &m_servedModels}) {
        for (auto model = models->begin(); model != models->end(); ++model) modelFiles << model.key() + u'=' + model.value();
    }
    environment.insert(QStringLiteral("QUILLORY_TEST_MODEL_FILES"), modelFiles.join(u';'));
    environment.insert(m_environment);
    return environment;
}

QString QuilloryProgram::program() const {
    return m_installedModels.isEmpty() && m_servedModels.isEmpty() ? QStringLiteral(QUILLORY_PATH)
                                                                   : QStringLiteral(QUILLORY_WITH_TEST_MODELS_PATH);
}

bool QuilloryProgram::start(const QStringList &launcher) {
    m_process.setProcessEnvironment(environment());
    if (launcher.isEmpty()) {
        m_process.start(program(), {});
    } else {
        m_process.start(launcher.first(), launcher.mid(1) << program());
    }
    if (!m_process.waitForStarted(10'000)) {
        ADD_FAILURE() << "quillory could not be started: " << m_process.errorString().toStdString();
        return false;
    }
    const bool running = waitUntil(
        [this] { return errorOutput().contains(QStringLiteral("Quillory is running")) || !isRunning(); }, 30'000);
    if (!running || !isRunning()) {
        ADD_FAILURE() << "quillory did not start: " << errorOutput().toStdString();
        return false;
    }
    return true;
}

int QuilloryProgram::runAgain(const QStringList &arguments, QByteArray *output) {
    QProcess again;
    again.setProcessEnvironment(environment());
    again.start(QStringLiteral(QUILLORY_PATH), arguments);
    if (!again.waitForStarted(10'000)) return -1;
    if (!waitUntil([&again] { return again.state() == QProcess::NotRunning; }, 60'000)) {
        again.kill();
        again.waitForFinished(5'000);
        return -1;
    }
    if (output) *output = again.readAllStandardOutput();
    return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
}

int QuilloryProgram::terminate() {
    if (!isRunning()) return m_process.exitCode();
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!waitUntil([this] { return !isRunning(); }, 30'000)) return -1;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString QuilloryProgram::errorOutput() {
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
    return m_errors;
}

}  // namespace quillory::test
