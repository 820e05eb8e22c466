#pragma once

#include "models/LocalModelDescriptor.h"
#include "styles/CleanupStyle.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quillory {

class Completion;
class LlamaServerProcess;
class LocalLlamaChatClient;

struct LocalCleanupResult {
    QString text;
    QString modelId;
    QString modelName;
    std::optional<qint64> totalTokens;
    std::optional<double> tokensPerSecond;
};

struct LlamaCleanupOptions {
    QString serverPath;  // the llama-server program
    std::chrono::milliseconds startupTimeout = std::chrono::seconds(120);
    std::chrono::milliseconds closeGrace = std::chrono::seconds(10);
};

// Rewrites transcripts with a local GGUF model. The model is served by one
// llama-server child on the loopback address, started on first use and kept
// for every later cleanup with the same model file.
class LlamaLocalCleanupEngine : public QObject {
    Q_OBJECT

public:
    explicit LlamaLocalCleanupEngine(LlamaCleanupOptions options, QObject *parent = nullptr);
    ~LlamaLocalCleanupEngine() override;

    // Completes when the server for this model and path is ready.
    QCoro::Task<> load(LocalModelDescriptor descriptor, QString modelPath);
    QCoro::Task<LocalCleanupResult> clean(LocalModelDescriptor descriptor, QString modelPath, CleanupStyle style,
                                          QString transcript);
    // Stops the server (also one still starting) and forgets the model; never fails.
    QCoro::Task<> unload();

    bool isLoaded(const QString &modelId, const QString &modelPath) const;
    // The running server's process id, or 0.
    qint64 serverProcessId() const;

    static qint64 maxTokensFor(const QString &transcript);
    static QString sanitizeOutput(QString text);
    static nlohmann::ordered_json timingValues(const nlohmann::ordered_json &response);
    static std::optional<qint64> totalTokenCount(const nlohmann::ordered_json &response,
                                                 const nlohmann::ordered_json &timings);
    static std::optional<double> timingDouble(const nlohmann::ordered_json &timings);

private:
    QCoro::Task<> openServer(LocalModelDescriptor descriptor, QString modelPath);
    QCoro::Task<> stopServer();
    void forgetServer();

    LlamaCleanupOptions m_options;
    // Shared with a cleanup in flight, which asks it how it ended when the request breaks.
    std::shared_ptr<LlamaServerProcess> m_server;
    QPointer<LlamaServerProcess> m_startingServer;  // owned by the load that starts it
    std::unique_ptr<LocalLlamaChatClient> m_client;
    std::optional<QString> m_modelId;
    std::optional<QString> m_modelPath;
    std::shared_ptr<Completion> m_pendingLoad;  // the load in progress
};

}  // namespace quillory
