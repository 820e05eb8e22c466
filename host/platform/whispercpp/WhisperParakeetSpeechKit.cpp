/*
 * Ties model download, loading and recognizer creation to a single model file and a single worker
 * pool. loadModels refuses a directory whose file is not installed, so downloadModels has to have
 * completed there first. Recognizers from createRecognizer borrow the kit's pool, so their jobs
 * queue behind model loading.
 */
#include "platform/whispercpp/WhisperParakeetSpeechKit.h"

#include "platform/whispercpp/WhisperParakeetModels.h"
#include "platform/whispercpp/WhisperParakeetRecognizer.h"

#include "channel/Errors.h"
#include "quillory/Background.h"

#include <QThread>

#include <algorithm>

namespace quillory::host {

using namespace Qt::StringLiterals;

WhisperParakeetSpeechKit::WhisperParakeetSpeechKit(HostedFile modelFile, int threads)
    : m_modelFile(std::move(modelFile)), m_threads(threads) {
    // One thread runs the jobs one after another, so two transcriptions cannot use the same
    // decoder state at once.
    m_worker.setMaxThreadCount(1);
}

WhisperParakeetSpeechKit::~WhisperParakeetSpeechKit() { m_worker.waitForDone(); }

// For example, 16 cores give 4 threads and 2 give 2; a count below 1 is raised to 1.
int WhisperParakeetSpeechKit::defaultThreads() { return std::clamp(QThread::idealThreadCount(), 1, 4); }

QCoro::Task<QString> WhisperParakeetSpeechKit::downloadModels(QString directory, ProgressHandler onProgress) {
    m_download = std::make_unique<HostedModelFile>(m_modelFile, directory);
    std::exception_ptr failure;
    try {
        co_await m_download->download(std::move(onProgress));
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is held back so that this reset happens on success and failure alike;
    // afterwards cancelDownload finds nothing to cancel.
    m_download.reset();
    if (failure) std::rethrow_exception(failure);
    co_return directory;
}

void WhisperParakeetSpeechKit::cancelDownload() {
    if (m_download) m_download->cancel();
}

bool WhisperParakeetSpeechKit::modelsExist(const QString &directory) const {
    return HostedModelFile(m_modelFile, directory).isInstalled();
}

QCoro::Task<std::shared_ptr<ParakeetModelSet>> WhisperParakeetSpeechKit::loadModels(QString directory) {
    const HostedModelFile model(m_modelFile, directory);
    // Only a file the downloader verified and put in place is ever loaded.
    if (!model.isInstalled()) {
        throw StateError(m_modelFile.displayName + u" is not downloaded completely in "_s + directory + u"."_s);
    }
    const QString file = model.path();
    // The path is captured by value because the job runs on another thread.
    auto load = [file]() -> std::shared_ptr<ParakeetModelSet> { return std::make_shared<WhisperParakeetModels>(file); };
    co_return co_await runInBackground(&m_worker, std::move(load));
}

std::unique_ptr<ParakeetRecognizer> WhisperParakeetSpeechKit::createRecognizer() {
    return std::make_unique<WhisperParakeetRecognizer>(m_worker, m_threads);
}

}  // namespace quillory::host
