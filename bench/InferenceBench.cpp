// Measurements behind bench/run inference:
//   inference_bench whisper MODEL AUDIO RUNS
//       median seconds of a model load plus one transcription through Quillory's engine
//   inference_bench cleanup LLAMA_SERVER MODEL RUNS
//       seconds of the first and second cleanup (the second reuses the cached system
//       prompt), and the median seconds of a warm cleanup through Quillory's engine
//       and of the same chat request sent directly to an identical llama-server
#include "BenchMain.h"
#include "inference/LlamaLocalCleanupEngine.h"
#include "inference/LlamaServerProcess.h"
#include "inference/LocalLlamaChatClient.h"
#include "inference/WhisperTranscriptionEngine.h"
#include "styles/CleanupPrompts.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace quillory;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsSince(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e9; }

QCoro::Task<int> whisper(QString model, QString audio, int runs) {
    WhisperTranscriptionEngine engine;
    QList<double> seconds;
    for (int run = 0; run < runs; ++run) {
        co_await engine.unload();
        QElapsedTimer clock;
        clock.start();
        co_await engine.preload(model);
        const QString text = co_await engine.transcribe(audio, u"en"_s, model);
        seconds << secondsSince(clock);
        if (text.isEmpty()) throw std::runtime_error("empty transcript");
    }
    co_await engine.unload();
    std::printf("quillory_seconds %.4f\nthreads %d\n", median(seconds), WhisperTranscriptionEngine::threadCount());
    co_return 0;
}

QString transcript(int run) {
    return u"so um this is take number %1 of the benchmark dictation where I I ramble a little about the "
           "quarterly plan and uh the things we should move to next week because the team is waiting"_s.arg(run);
}

// One chat request straight to a server, the way any HTTP client would send it.
QCoro::Task<double> directRequest(QNetworkAccessManager *network, QUrl url, QByteArray key, QByteArray body) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setRawHeader("Authorization", "Bearer " + key);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QNetworkReply> reply(network->post(request, body));
    co_await reply.get();
    const QByteArray answer = reply->readAll();
    const double seconds = secondsSince(clock);
    if (!answer.contains("choices")) throw std::runtime_error("direct request failed: " + answer.toStdString());
    co_return seconds;
}

QCoro::Task<int> cleanup(QString serverPath, QString model, int runs) {
    const LocalModelDescriptor descriptor{.modelId = u"bench-cleanup"_s, .displayName = u"Benchmark model"_s};
    const CleanupStyle style = *findBuiltInCleanupStyle(u"clear"_s);
    LlamaLocalCleanupEngine engine({.serverPath = serverPath});
    co_await engine.load(descriptor, model);

    QElapsedTimer clock;
    clock.start();
    co_await engine.clean(descriptor, model, style, transcript(0));
    const double first = secondsSince(clock);
    clock.restart();
    co_await engine.clean(descriptor, model, style, transcript(1));
    const double second = secondsSince(clock);

    const QString key = u"benchmark-key"_s;
    LlamaServerProcess direct({.serverPath = serverPath, .modelId = descriptor.modelId, .modelPath = model, .apiKey = key});
    const LlamaServerStartup startup = co_await direct.start(120s);
    if (!startup.error.isEmpty()) throw std::runtime_error(startup.error.toStdString());
    const QUrl url(u"http://%1:%2/v1/chat/completions"_s.arg(startup.host).arg(startup.port));
    QNetworkAccessManager network;

    QList<double> throughQuillory;
    QList<double> directly;
    for (int run = 2; run < runs + 3; ++run) {  // run 2 warms the direct server's cache
        clock.restart();
        co_await engine.clean(descriptor, model, style, transcript(run));
        const double quillorySeconds = secondsSince(clock);
        const QList<ChatMessage> messages{
            {.role = u"system"_s, .content = localCleanupSystemPrompt()},
            {.role = u"user"_s, .content = localCleanupUserPrompt(style.prompt, transcript(run))},
        };
        const QByteArray body = QByteArray::fromStdString(
            LocalLlamaChatClient::chatCompletionRequest(LlamaLocalCleanupEngine::maxTokensFor(transcript(run)),
                                                        messages, descriptor.modelId)
                .dump());
        const double directSeconds = co_await directRequest(&network, url, key.toUtf8(), body);
        if (run == 2) continue;
        throughQuillory << quillorySeconds;
        directly << directSeconds;
    }
    co_await direct.close(10s);
    co_await engine.unload();
    std::printf("first_seconds %.4f\nsecond_seconds %.4f\nquillory_seconds %.4f\ndirect_seconds %.4f\n", first, second,
                median(throughQuillory), median(directly));
    co_return 0;
}

QCoro::Task<int> dispatch(QStringList arguments) {
    if (arguments.value(0) == u"whisper" && arguments.size() == 4) {
        co_return co_await whisper(arguments[1], arguments[2], arguments[3].toInt());
    }
    if (arguments.value(0) == u"cleanup" && arguments.size() == 4) {
        co_return co_await cleanup(arguments[1], arguments[2], arguments[3].toInt());
    }
    std::fprintf(stderr, "usage: inference_bench whisper MODEL AUDIO RUNS | cleanup LLAMA_SERVER MODEL RUNS\n");
    co_return 2;
}

}  // namespace

int main(int argc, char *argv[]) { return runBenchmark(argc, argv, &dispatch); }
