#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace quillory {

struct LlamaServerOptions {
    QString serverPath;  // the llama-server program
    QString modelId;     // the only model name the server answers to
    QString modelPath;
    int contextSize = 8192;
    int gpuLayers = 999;
    std::optional<QString> chatTemplate;  // none: the model's own, rendered as Jinja
    QString apiKey;      // every request must carry it
};

// Where a started server listens, or why it did not start.
struct LlamaServerStartup {
    QString host;
    int port = 0;
    QString error;  // empty when the server is ready
};

// One llama-server child process on 127.0.0.1 with a port the system picks. It is
// killed with Quillory (even when Quillory itself is killed) and when this object
// is destroyed.
class LlamaServerProcess : public QObject {
    Q_OBJECT

public:
    explicit LlamaServerProcess(LlamaServerOptions options);
    ~LlamaServerProcess() override;

    // The command line, without the program.
    static QStringList arguments(const LlamaServerOptions &options);

    // Starts the child; completes once it listens with the model loaded, fails,
    // or `timeout` passes (then the child is killed and the startup carries the
    // error).
    QCoro::Task<LlamaServerStartup> start(std::chrono::milliseconds timeout);
    // Asks the server to shut down; kills it when it has not ended within `grace`.
    QCoro::Task<> close(std::chrono::milliseconds grace);
    void kill();
    // Whether the child has ended, or ends within `grace`.
    QCoro::Task<bool> hasEnded(std::chrono::milliseconds grace);

    qint64 processId() const;
    // How the child ended, for messages: "was stopped" (by close or kill),
    // "was killed by signal 9", "exited with code 1".
    QString endDescription() const;

Q_SIGNALS:
    void startupFinished(quillory::LlamaServerStartup startup);
    // The child ended (after a successful start or not).
    void exited();

private:
    void readOutput();
    void finishStartup(LlamaServerStartup startup);
    void onFinished();
    void onErrorOccurred(QProcess::ProcessError error);
    QString recentOutput() const;

    LlamaServerOptions m_options;
    QProcess m_process;
    QStringList m_recentLines;
    QStringList m_firstErrors;  // the cause tends to come first, the consequences after
    bool m_stopRequested = false;
    QByteArray m_partialLine;
    std::optional<LlamaServerStartup> m_startup;
};

}  // namespace quillory

Q_DECLARE_METATYPE(quillory::LlamaServerStartup)
