#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>

namespace quillory {

struct ChatMessage {
    QString role;  // "system" or "user"
    QString content;
};

// The loopback HTTP client of the local llama server: one OpenAI-style
// chat-completion request per cleanup, whose decoded JSON answer is returned as
// it is, error objects included; the cleanup engine interprets it.
class LocalLlamaChatClient {
public:
    // e.g. http://127.0.0.1:53124/v1; a non-empty `apiKey` is sent as a bearer token.
    explicit LocalLlamaChatClient(const QUrl &baseUri, QString apiKey = {});
    ~LocalLlamaChatClient();
    LocalLlamaChatClient(const LocalLlamaChatClient &) = delete;
    LocalLlamaChatClient &operator=(const LocalLlamaChatClient &) = delete;

    // The URL without one trailing "/" in its path.
    static QUrl normalizeBaseUri(QUrl uri);
    QUrl baseUri() const { return m_baseUri; }

    // The request body, keys in their wire order.
    static nlohmann::ordered_json chatCompletionRequest(qint64 maxTokens, const QList<ChatMessage> &messages,
                                                        const QString &model);

    // Whatever the HTTP status: the answer's JSON object. An empty or non-object
    // answer is a FormatException; a connection failure an HttpException.
    QCoro::Task<nlohmann::ordered_json> createChatCompletion(qint64 maxTokens, QList<ChatMessage> messages,
                                                             QString model);
    // Drops open connections; later requests fail.
    void close();

private:
    QCoro::Task<nlohmann::ordered_json> postJson(nlohmann::ordered_json body);

    QUrl m_baseUri;
    QString m_apiKey;
    std::unique_ptr<QNetworkAccessManager> m_client;
};

}  // namespace quillory
