#pragma once

#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace quillory::test {

// The real `quillory` desktop program on the test desktop, with its own data,
// configuration and runtime folders and a private D-Bus session bus. What it
// writes on standard error is kept for the test's messages.
class QuilloryProgram {
public:
    // `preferences` is written as the preferences file before the start.
    // `installedModels` (catalog id -> file) are copied where those models
    // belong, and the program runs with a catalog that takes their sizes and
    // digests (tools/QuilloryWithTestModels), so that tiny models stand in.
    explicit QuilloryProgram(const QByteArray &preferences = R"({"app.onboarding_complete": true})",
                             const QHash<QString, QString> &installedModels = {});
    ~QuilloryProgram();
    QuilloryProgram(const QuilloryProgram &) = delete;
    QuilloryProgram &operator=(const QuilloryProgram &) = delete;

    // Before start(): models (catalog id -> file) that a mirror serves rather than
    // installed ones; the catalog takes their sizes and digests all the same.
    void serveModels(const QHash<QString, QString> &servedModels) { m_servedModels = servedModels; }
    // Before start(): one more variable of the program's environment (the model
    // mirror's HF_ENDPOINT, say, which otherwise leads nowhere).
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }

    // Starts the program and waits until it says it is running; false when it
    // did not (the test is failed with its output). `launcher` (a command that
    // ends by running its last argument, such as "unshare -n …") runs it.
    bool start(const QStringList &launcher = {});
    // Another `quillory` with the same folders, run to its end; its exit code.
    int runAgain(const QStringList &arguments, QByteArray *output = nullptr);
    // SIGTERM, then waits for the exit; the exit code, or -1 when it did not end.
    int terminate();

    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString dataDirectory() const { return m_data.path(); }
    QString configDirectory() const { return m_config.path(); }
    QString recordingsDirectory() const { return m_data.path() + QStringLiteral("/Recordings"); }
    QString errorOutput();

private:
    QProcessEnvironment environment() const;
    QString program() const;

    QTemporaryDir m_data;
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QProcess m_bus;
    QString m_busAddress;
    QProcess m_process;
    QString m_errors;
    QHash<QString, QString> m_installedModels;
    QHash<QString, QString> m_servedModels;
    QProcessEnvironment m_environment;
};

}  // namespace quillory::test
