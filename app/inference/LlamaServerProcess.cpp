#include "LlamaServerProcess.h"

#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <qcoro/qcoroprocess.h>

#include <qcoro/qcorosignal.h>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLlamaServer, "quillory.llama", QtWarningMsg)

namespace quillory {

namespace {

constexpr qsizetype kRecentLineCount = 12;
constexpr qsizetype kReportedLineCount = 3;

QString readyLinePattern() { return uR"(listening on http://([0-9.]+):(\d+))"_s; }

}  // namespace

LlamaServerProcess::LlamaServerProcess(LlamaServerOptions options) : m_options(std::move(options)) {
    m_process.setProgram(m_options.serverPath);
    m_process.setArguments(arguments(m_options));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The key travels in the environment so that it never shows in a process list.
    environment.insert(u"LLAMA_API_KEY"_s, m_options.apiKey);
    m_process.setProcessEnvironment(environment);
    const pid_t parent = getpid();
    m_process.setChildProcessModifier([parent] {
        // Die with Quillory, however it ends; and if it already ended, now.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
    });
    connect(&m_process, &QProcess::readyRead, this, &LlamaServerProcess::readOutput);
    connect(&m_process, &QProcess::finished, this, &LlamaServerProcess::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &LlamaServerProcess::onErrorOccurred);
}

LlamaServerProcess::~LlamaServerProcess() {
    m_process.disconnect(this);
    if (m_process.state() == QProcess::NotRunning) return;
    // The child must not outlive this object; SIGKILL ends it at once, so reaping
    // it here is brief.
    m_process.kill();
    m_process.waitForFinished(1000);
}

QStringList LlamaServerProcess::arguments(const LlamaServerOptions &options) {
    QStringList arguments{
        u"--model"_s, options.modelPath,
        u"--alias"_s, options.modelId,
        u"--host"_s, u"127.0.0.1"_s,
        u"--port"_s, u"0"_s,
        u"--ctx-size"_s, QString::number(options.contextSize),
        u"--n-gpu-layers"_s, QString::number(options.gpuLayers),
        u"--parallel"_s, u"1"_s,
        u"--jinja"_s,
        u"--no-webui"_s,
        u"--offline"_s,
        u"--log-colors"_s, u"off"_s,
        u"--no-log-timestamps"_s,
    };
    if (options.chatTemplate) arguments << u"--chat-template"_s << *options.chatTemplate;
    return arguments;
}

qint64 LlamaServerProcess::processId() const { return m_process.processId(); }

QCoro::Task<LlamaServerStartup> LlamaServerProcess::start(std::chrono::milliseconds timeout) {
    m_process.start();
    if (m_startup) co_return *m_startup;  // the program could not even be run
    const auto finished = co_await qCoro(this, &LlamaServerProcess::startupFinished, timeout);
    if (finished) co_return *finished;
    kill();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    co_return LlamaServerStartup{
        .error = u"The local inference runtime did not become ready within %1 seconds."_s.arg(seconds)};
}

void LlamaServerProcess::readOutput() {
    m_partialLine += m_process.readAll();
    qsizetype end;
    while ((end = m_partialLine.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_partialLine.left(end)).trimmed();
        m_partialLine.remove(0, end + 1);
        if (line.isEmpty()) continue;
        qCDebug(lcLlamaServer).noquote() << line;
        m_recentLines.append(line);
        if (m_recentLines.size() > kRecentLineCount) m_recentLines.removeFirst();
        if (line.startsWith(u"E "_s) && m_firstErrors.size() < kReportedLineCount) {
            m_firstErrors.append(line.mid(2).trimmed());
        }
        if (m_startup) continue;
        static const QRegularExpression ready(readyLinePattern());
        const QRegularExpressionMatch match = ready.match(line);
        if (match.hasMatch()) finishStartup({.host = match.captured(1), .port = match.captured(2).toInt()});
    }
}

void LlamaServerProcess::finishStartup(LlamaServerStartup startup) {
    if (m_startup) return;
    m_startup = startup;
    Q_EMIT startupFinished(startup);
}

void LlamaServerProcess::onFinished() {
    readOutput();
    finishStartup({.error = u"The local inference runtime %1 while starting: %2"_s.arg(endDescription(), recentOutput())});
    Q_EMIT exited();
}

QString LlamaServerProcess::endDescription() const {
    if (m_stopRequested) return u"was stopped"_s;
    // After a crash the exit code is the signal's number.
    if (m_process.exitStatus() == QProcess::CrashExit) return u"was killed by signal %1"_s.arg(m_process.exitCode());
    return u"exited with code %1"_s.arg(m_process.exitCode());
}

void LlamaServerProcess::onErrorOccurred(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    finishStartup({.error = u"The local inference runtime %1 could not be started: %2"_s.arg(
                       m_options.serverPath, m_process.errorString())});
}

QString LlamaServerProcess::recentOutput() const {
    // The server's first error lines name the cause (a model file that is not
    // GGUF, a port in use); the ones after only say that loading failed. Without
    // any, its last words.
    if (!m_firstErrors.isEmpty()) return m_firstErrors.join(u'\n');
    if (m_recentLines.isEmpty()) return u"no output"_s;
    return m_recentLines.mid(std::max<qsizetype>(0, m_recentLines.size() - kReportedLineCount)).join(u'\n');
}

QCoro::Task<> LlamaServerProcess::close(std::chrono::milliseconds grace) {
    if (m_process.state() == QProcess::NotRunning) co_return;
    m_stopRequested = true;
    m_process.terminate();
    const bool ended = co_await qCoro(m_process).waitForFinished(grace);
    if (!ended) kill();
}

void LlamaServerProcess::kill() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_stopRequested = true;
    m_process.kill();  // QProcess reaps it from the event loop, or at destruction
}

QCoro::Task<bool> LlamaServerProcess::hasEnded(std::chrono::milliseconds grace) {
    if (m_process.state() == QProcess::NotRunning) co_return true;
    co_return co_await qCoro(m_process).waitForFinished(grace);
}

}  // namespace quillory
