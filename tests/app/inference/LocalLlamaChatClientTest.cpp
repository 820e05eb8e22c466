#include "channel/Errors.h"
#include "inference/LocalLlamaChatClient.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <QTcpServer>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;

namespace {

ScriptedHttpServer::Answer json(const QByteArray &status, const QByteArray &body) {
    return {"HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()),
            body};
}

const QList<ChatMessage> kMessages{{u"system"_s, u"Be exact."_s}, {u"user"_s, u"Transcript:\num hi"_s}};

TEST(LocalLlamaChatClient, SendsTheChatCompletionRequest) {
    ScriptedHttpServer server([](const QByteArray &) {
        return json("200 OK", R"({"choices":[{"message":{"content":"Hi."}}],"usage":{"total_tokens":12}})");
    });
    LocalLlamaChatClient client(QUrl(server.endpoint() + u"/v1/"_s));
    const auto answer = await(client.createChatCompletion(256, kMessages, u"qwen35-2b-general"_s));
    EXPECT_EQ(answer["choices"][0]["message"]["content"], "Hi.");

    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray head = server.requests().front();
    EXPECT_TRUE(head.startsWith("POST /v1/chat/completions HTTP/1.1")) << head.toStdString();
    EXPECT_TRUE(head.toLower().contains("content-type: application/json; charset=utf-8")) << head.toStdString();
    EXPECT_FALSE(head.toLower().contains("authorization"));
    EXPECT_EQ(server.bodies().front().toStdString(),
              R"({"model":"qwen35-2b-general","messages":[{"role":"system","content":"Be exact."},)"
              R"({"role":"user","content":"Transcript:\num hi"}],"stream":false,"cache_prompt":true,)"
              R"("chat_template_kwargs":{"enable_thinking":false},"max_tokens":256,"temperature":0.0,"top_k":40,)"
              R"("top_p":0.95,"min_p":0.05,"repeat_penalty":1.1})");
}

TEST(LocalLlamaChatClient, NormalisesTheBaseUri) {
    EXPECT_EQ(LocalLlamaChatClient::normalizeBaseUri(QUrl(u"http://127.0.0.1:5/v1/"_s)).toString(),
              u"http://127.0.0.1:5/v1"_s);
    EXPECT_EQ(LocalLlamaChatClient::normalizeBaseUri(QUrl(u"http://127.0.0.1:5/v1"_s)).toString(),
              u"http://127.0.0.1:5/v1"_s);
}

struct AnswerCase {
    const char *name;
    ScriptedHttpServer::Answer answer;
    const char *failure;  // null: the object comes back
};

TEST(LocalLlamaChatClient, ReturnsErrorObjectsAndRejectsWhatIsNoObject) {
    const AnswerCase rows[] = {
        {"serverError",
         json("500 Internal Server Error",
              R"({"error":{"message":"Backend completed without a response.","type":"server_error","param":null,"code":"empty_response"}})"),
         nullptr},
        {"modelNotFound", json("404 Not Found", R"({"error":{"message":"Model `x` is not loaded.","code":"model_not_found"}})"),
         nullptr},
        {"empty", json("200 OK", "  \n"), "FormatException: The local inference server returned an empty response."},
        {"array", json("200 OK", "[1,2]"), "FormatException: The local inference server returned an invalid response."},
        {"notJson", json("200 OK", "{oops"), "FormatException: [json.exception.parse_error"},
    };
    for (const AnswerCase &row : rows) {
        ScriptedHttpServer server([&row](const QByteArray &) { return row.answer; });
        LocalLlamaChatClient client(QUrl(server.endpoint() + u"/v1"_s));
        try {
            const auto answer = await(client.createChatCompletion(8, kMessages, u"m"_s));
            EXPECT_EQ(row.failure, nullptr) << row.name;
            EXPECT_TRUE(answer.contains("error")) << row.name;
        } catch (const Exception &error) {
            ASSERT_NE(row.failure, nullptr) << row.name << ": " << error.what();
            EXPECT_TRUE(error.displayText().startsWith(QString::fromUtf8(row.failure))) << row.name << ": " << error.what();
        }
    }
}

TEST(LocalLlamaChatClient, ConnectionFailuresAndCloseFail) {
    quint16 unusedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        unusedPort = probe.serverPort();
    }
    LocalLlamaChatClient refused(QUrl(u"http://127.0.0.1:%1/v1"_s.arg(unusedPort)));
    EXPECT_THROW(await(refused.createChatCompletion(8, kMessages, u"m"_s)), HttpException);

    ScriptedHttpServer server([](const QByteArray &) { return json("200 OK", "{}"); });
    LocalLlamaChatClient client(QUrl(server.endpoint() + u"/v1"_s));
    client.close();
    EXPECT_THROW(await(client.createChatCompletion(8, kMessages, u"m"_s)), StateError);
}

}  // namespace
