#include "LocalLlamaChatClient.h"

#include "channel/Errors.h"
#include "io/JsonReader.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

namespace quillory {

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
}  // namespace

LocalLlamaChatClient::LocalLlamaChatClient(const QUrl &baseUri, QString apiKey)
    : m_baseUri(normalizeBaseUri(baseUri)), m_apiKey(std::move(apiKey)), m_client(std::make_unique<QNetworkAccessManager>()) {}

LocalLlamaChatClient::~LocalLlamaChatClient() {
    close();
}

QUrl LocalLlamaChatClient::normalizeBaseUri(QUrl uri) {
    QString path = uri.path();
    if (path.endsWith(u'/')) {
        path.chop(1);
        uri.setPath(path);
    }
    return uri;
}

ordered_json LocalLlamaChatClient::chatCompletionRequest(qint64 maxTokens, const QList<ChatMessage> &messages,
                                                         const QString &model) {
    ordered_json body = ordered_json::object();
    body["model"] = model.toStdString();
    body["messages"] = ordered_json::array();
    for (const ChatMessage &message : messages) {
        ordered_json entry = ordered_json::object();
        entry["role"] = message.role.toStdString();
        entry["content"] = message.content.toStdString();
        body["messages"].push_back(entry);
    }
    body["stream"] = false;
    body["cache_prompt"] = true;
    body["chat_template_kwargs"] = {{"enable_thinking", false}};
    body["max_tokens"] = maxTokens;
    body["temperature"] = 0.0;
    body["top_k"] = 40;
    body["top_p"] = 0.95;
    body["min_p"] = 0.05;
    body["repeat_penalty"] = 1.1;
    return body;
}

QCoro::Task<ordered_json> LocalLlamaChatClient::createChatCompletion(qint64 maxTokens, QList<ChatMessage> messages,
                                                                     QString model) {
    ordered_json body = chatCompletionRequest(maxTokens, messages, model);
    co_return co_await postJson(std::move(body));
}

QCoro::Task<ordered_json> LocalLlamaChatClient::postJson(ordered_json body) {
    if (!m_client) throw StateError(u"The local inference client is closed."_s);
    QUrl url = m_baseUri;
    url.setPath(m_baseUri.path() + u"/chat/completions"_s);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json; charset=utf-8"_s);
    if (!m_apiKey.isEmpty()) request.setRawHeader("Authorization", "Bearer " + m_apiKey.toUtf8());
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        m_client->post(request, QByteArray::fromStdString(body.dump())));
    QNetworkReply *pending = reply.get();
    co_await pending;

    // An HTTP error status still carries the server's error object.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        throw HttpException(reply->errorString(), url.toString());
    }
    const QByteArray text = reply->readAll();
    if (text.trimmed().isEmpty()) throw FormatException(u"The local inference server returned an empty response."_s);
    ordered_json decoded = JsonReader::parse(text);
    if (!decoded.is_object()) throw FormatException(u"The local inference server returned an invalid response."_s);
    co_return decoded;
}

void LocalLlamaChatClient::close() {
    if (!m_client) return;
    for (QNetworkReply *reply : m_client->findChildren<QNetworkReply *>()) reply->abort();
    m_client.reset();
}

}  // namespace quillory
