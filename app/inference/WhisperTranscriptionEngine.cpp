#include "WhisperTranscriptionEngine.h"

#include "quillory/Background.h"
#include "channel/Errors.h"
#include "inference/WhisperLibrary.h"
#include "io/AudioFileReader.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <thread>

using namespace Qt::StringLiterals;

namespace quillory {

namespace {

// The library keeps one model per process, so its operations form one chain: a
// single-thread pool runs them in submission order, each after the previous one
// ended, whatever its outcome. The pool is declared after the library so that it
// is destroyed (and drained) first.
struct WhisperWorker {
    WhisperLibrary library;
    QThreadPool pool;

    WhisperWorker() {
        pool.setMaxThreadCount(1);
        pool.setObjectName(u"quillory_whisper"_s);
    }
};

WhisperWorker &worker() {
    static WhisperWorker instance;
    return instance;
}

template <typename Operation>
auto serialize(Operation operation) {
    return runInBackground(&worker().pool, std::move(operation));
}

}  // namespace

int WhisperTranscriptionEngine::threadCount() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 6 : std::min(6, static_cast<int>(hardware));
}

QCoro::Task<> WhisperTranscriptionEngine::preload(QString modelPath) {
    auto operation = [modelPath] { worker().library.load(modelPath); };
    co_await serialize(std::move(operation));
}

QCoro::Task<QString> WhisperTranscriptionEngine::transcribe(QString audioPath, QString language,
                                                            QString modelPath) {
    if (!QFileInfo::exists(audioPath)) throw StateError(u"The recorded audio file is missing."_s);
    WhisperRequest request;
    request.language = language;
    request.threads = threadCount();
    auto operation = [audioPath, modelPath, request] {
        const std::vector<float> samples = AudioFileReader::readSpeechSamples(audioPath);
        return worker().library.transcribe(modelPath, samples, request);
    };
    const QString text = co_await serialize(std::move(operation));
    co_return text.trimmed();
}

QCoro::Task<> WhisperTranscriptionEngine::unload() {
    auto operation = [] { worker().library.unload(); };
    co_await serialize(std::move(operation));
}

}  // namespace quillory
