#include "LlamaLocalCleanupEngine.h"

#include "base/Completion.h"
#include "channel/Errors.h"
#include "inference/LlamaServerProcess.h"
#include "inference/LocalLlamaChatClient.h"
#include "styles/CleanupPrompts.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>


#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace quillory {

namespace {

// How long a broken request waits to learn whether the server ended.
constexpr std::chrono::seconds kServerEndGrace(2);

// A fresh key per server: only this engine's client may use it.
QString randomApiKey() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()),
                                          static_cast<qsizetype>(sizeof(words))).toHex());
}

// The failure an error object in the server's answer stands for.
StateError responseError(const ordered_json &error) {
    // The server's own text for an overlong text suggests a setting the user
    // cannot change; the sizes say what is wrong.
    const auto type = error.find("type");
    const auto needed = error.find("n_prompt_tokens");
    const auto context = error.find("n_ctx");
    if (type != error.end() && *type == "exceed_context_size_error" && needed != error.end()
        && needed->is_number_integer() && context != error.end() && context->is_number_integer()) {
        return StateError(u"The text is too long for the local model: with the cleanup instructions it takes %1 "
                          u"tokens, and the model's context holds %2."_s.arg(needed->get<qint64>()).arg(context->get<qint64>()));
    }
    const auto message = error.find("message");
    return StateError(message != error.end() && message->is_string()
                          ? QString::fromStdString(message->get<std::string>())
                          : u"Local inference failed."_s);
}

}  // namespace

LlamaLocalCleanupEngine::LlamaLocalCleanupEngine(LlamaCleanupOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)) {}

LlamaLocalCleanupEngine::~LlamaLocalCleanupEngine() {
    forgetServer();
    if (m_startingServer) m_startingServer->kill();
}

bool LlamaLocalCleanupEngine::isLoaded(const QString &modelId, const QString &modelPath) const {
    return m_client && m_modelId == modelId && m_modelPath == modelPath;
}

qint64 LlamaLocalCleanupEngine::serverProcessId() const { return m_server ? m_server->processId() : 0; }

QCoro::Task<> LlamaLocalCleanupEngine::load(LocalModelDescriptor descriptor, QString modelPath) {
    if (isLoaded(descriptor.modelId, modelPath)) co_return;
    QPointer<LlamaLocalCleanupEngine> self(this);
    if (m_pendingLoad) {
        const std::shared_ptr<Completion> earlier = m_pendingLoad;
        co_await earlier->wait();
        if (!self) throw StateError(u"The local model is not loaded."_s);
        if (isLoaded(descriptor.modelId, modelPath)) co_return;
    }

    const auto pending = std::make_shared<Completion>();
    m_pendingLoad = pending;
    std::exception_ptr failure;
    try {
        co_await openServer(descriptor, modelPath);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_pendingLoad == pending) m_pendingLoad.reset();
    pending->finish(failure);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> LlamaLocalCleanupEngine::openServer(LocalModelDescriptor descriptor, QString modelPath) {
    QPointer<LlamaLocalCleanupEngine> self(this);
    co_await stopServer();
    if (!self) co_return;

    const QString apiKey = randomApiKey();
    auto server = std::make_unique<LlamaServerProcess>(LlamaServerOptions{
        .serverPath = m_options.serverPath,
        .modelId = descriptor.modelId,
        .modelPath = modelPath,
        .apiKey = apiKey,
    });
    m_startingServer = server.get();
    const LlamaServerStartup startup = co_await server->start(m_options.startupTimeout);
    if (self) m_startingServer = nullptr;
    if (!startup.error.isEmpty()) throw StateError(startup.error);
    if (startup.host.isEmpty() || startup.port <= 0) {
        throw StateError(u"The local inference runtime returned an invalid address."_s);
    }
    if (!self) co_return;  // `server` dies here, and its process with it

    // A server that dies later (killed, crashed) is forgotten, so the next
    // cleanup starts a new one instead of failing against a closed port.
    // Queued: the process object must not be destroyed inside its own signal.
    const QPointer<LlamaServerProcess> started(server.get());
    connect(
        started, &LlamaServerProcess::exited, this,
        [this, started] {
            if (started && m_server.get() == started.data()) forgetServer();
        },
        Qt::QueuedConnection);
    m_server = std::move(server);
    const QUrl baseUri(u"http://%1:%2/v1"_s.arg(startup.host).arg(startup.port));
    m_client = std::make_unique<LocalLlamaChatClient>(LocalLlamaChatClient::normalizeBaseUri(baseUri), apiKey);
    m_modelId = descriptor.modelId;
    m_modelPath = modelPath;
}

void LlamaLocalCleanupEngine::forgetServer() {
    if (m_client) m_client->close();
    m_client.reset();
    m_modelId.reset();
    m_modelPath.reset();
    m_server.reset();
}

QCoro::Task<> LlamaLocalCleanupEngine::unload() {
    // A server still starting is stopped too, and its load waited for: otherwise it
    // would come up after the unload and keep running.
    QPointer<LlamaLocalCleanupEngine> self(this);
    if (m_startingServer) m_startingServer->kill();
    if (m_pendingLoad) {
        const std::shared_ptr<Completion> pending = m_pendingLoad;
        try {
            co_await pending->wait();
        } catch (const std::exception &) {
            // the load's own caller sees its failure
        }
        if (!self) co_return;
    }
    co_await stopServer();
}

QCoro::Task<> LlamaLocalCleanupEngine::stopServer() {
    const std::shared_ptr<LlamaServerProcess> server = std::move(m_server);
    forgetServer();
    if (!server) co_return;
    co_await server->close(m_options.closeGrace);
}

QCoro::Task<LocalCleanupResult> LlamaLocalCleanupEngine::clean(LocalModelDescriptor descriptor, QString modelPath,
                                                               CleanupStyle style, QString transcript) {
    QPointer<LlamaLocalCleanupEngine> self(this);
    co_await load(descriptor, modelPath);
    if (!self || !m_client) throw StateError(u"The local model is not loaded."_s);

    const QList<ChatMessage> messages{
        {.role = u"system"_s, .content = localCleanupSystemPrompt()},
        {.role = u"user"_s, .content = localCleanupUserPrompt(style.prompt, transcript)},
    };
    const std::shared_ptr<LlamaServerProcess> server = m_server;
    ordered_json response;
    std::exception_ptr brokenRequest;
    try {
        response = co_await m_client->createChatCompletion(maxTokensFor(transcript), messages, descriptor.modelId);
    } catch (const HttpException &) {
        brokenRequest = std::current_exception();
    }
    if (brokenRequest) {
        // A connection that breaks mid-request most often means the server ended
        // (its exit may be reported a moment after the connection closed): say how.
        bool ended = false;
        if (server) ended = co_await server->hasEnded(kServerEndGrace);
        if (ended) throw StateError(u"The local inference runtime %1 during the cleanup."_s.arg(server->endDescription()));
        std::rethrow_exception(brokenRequest);
    }

    if (const auto error = response.find("error"); error != response.end() && error->is_object()) {
        throw responseError(*error);
    }
    const auto choices = response.find("choices");
    if (choices == response.end() || !choices->is_array() || choices->empty() || !choices->front().is_object()) {
        throw StateError(u"The local model returned no transcript."_s);
    }
    const ordered_json &choice = choices->front();
    const auto message = choice.find("message");
    const ordered_json *content = nullptr;
    if (message != choice.end() && message->is_object()) {
        if (const auto found = message->find("content"); found != message->end()) content = &*found;
    }
    if (!content || !content->is_string()) throw StateError(u"The local model returned an invalid transcript."_s);

    const QString text = sanitizeOutput(QString::fromStdString(content->get<std::string>()));
    if (text.isEmpty() && !transcript.trimmed().isEmpty()) {
        throw StateError(u"The local model returned an empty transcript."_s);
    }
    const ordered_json timings = timingValues(response);
    co_return LocalCleanupResult{
        .text = text,
        .modelId = descriptor.modelId,
        .modelName = descriptor.displayName,
        .totalTokens = totalTokenCount(response, timings),
        .tokensPerSecond = timingDouble(timings),
    };
}

qint64 LlamaLocalCleanupEngine::maxTokensFor(const QString &transcript) {
    return std::clamp<qint64>(transcript.size() / 2 + 128, 256, 4096);
}

QString LlamaLocalCleanupEngine::sanitizeOutput(QString text) {
    text = text.trimmed();
    // Unicode properties: "\s" also takes the no-break and ideographic spaces.
    static const QRegularExpression leadingReasoning(
        uR"(^<think>[\s\S]*?</think>\s*)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = leadingReasoning.match(text);
    if (match.hasMatch()) text.remove(match.capturedStart(), match.capturedLength());
    if (const qsizetype close = text.indexOf(u"</think>"_s, 0, Qt::CaseInsensitive); close >= 0) {
        text = text.mid(close + 8).trimmed();
    }
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

ordered_json LlamaLocalCleanupEngine::timingValues(const ordered_json &response) {
    const auto timings = response.find("timings");
    return timings != response.end() && timings->is_object() ? *timings : ordered_json::object();
}

std::optional<qint64> LlamaLocalCleanupEngine::totalTokenCount(const ordered_json &response,
                                                               const ordered_json &timings) {
    if (const auto usage = response.find("usage"); usage != response.end() && usage->is_object()) {
        const auto total = usage->find("total_tokens");
        if (total != usage->end() && total->is_number()) return static_cast<qint64>(total->get<double>());
    }
    const auto prompt = timings.find("prompt_n");
    const auto predicted = timings.find("predicted_n");
    if (prompt != timings.end() && predicted != timings.end() && prompt->is_number() && predicted->is_number()) {
        return static_cast<qint64>(prompt->get<double>() + predicted->get<double>());
    }
    return std::nullopt;
}

std::optional<double> LlamaLocalCleanupEngine::timingDouble(const ordered_json &timings) {
    const auto perSecond = timings.find("predicted_per_second");
    if (perSecond != timings.end() && perSecond->is_number()) return perSecond->get<double>();
    return std::nullopt;
}

}  // namespace quillory
