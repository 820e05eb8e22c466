#include "parakeet/LocalParakeetTranscriptionService.h"

#include "parakeet/ParakeetServiceError.h"
#include "parakeet/SerialQueue.h"

#include "quillory/AudioFiles.h"
#include "quillory/DownloadJobCancelled.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace quillory::host {

using namespace Qt::StringLiterals;

struct LocalParakeetTranscriptionService::State {
    explicit State(std::shared_ptr<ParakeetSpeechKit> speechKit) : kit(std::move(speechKit)) {}
    ~State() {
        if (recognizer) recognizer->cleanUp();
    }

    std::shared_ptr<ParakeetSpeechKit> kit;
    std::unique_ptr<ParakeetRecognizer> recognizer;  // released before the kit it runs on
    std::optional<QString> loadedDirectory;          // standardized
    SerialQueue queue;
    bool downloadCancelled = false;
};

namespace {

using State = LocalParakeetTranscriptionService::State;

// Shorter recordings hold no words worth running the model for.
constexpr double kShortestTranscribedSeconds = 0.3;

// Directories compare equal whatever their spelling: trailing slash, "." and ".." components.
QString standardized(const QString &directory) { return QDir::cleanPath(QFileInfo(directory).absoluteFilePath()); }

QCoro::Task<> replaceRecognizer(std::shared_ptr<State> state, std::shared_ptr<ParakeetModelSet> models,
                                QString directory) {
    std::unique_ptr<ParakeetRecognizer> recognizer = state->kit->createRecognizer();
    co_await recognizer->loadModels(std::move(models));
    if (state->recognizer) state->recognizer->cleanUp();
    state->recognizer = std::move(recognizer);
    state->loadedDirectory = standardized(directory);
}

// preload's steps, inside a turn the caller holds.
QCoro::Task<> preloadInTurn(std::shared_ptr<State> state, QString directory) {
    const QString location = standardized(directory);
    if (state->recognizer && state->loadedDirectory == location && state->recognizer->isAvailable()) co_return;
    if (!state->kit->modelsExist(location)) throw ParakeetServiceError(ParakeetServiceError::Case::ModelNotInstalled);
    std::shared_ptr<ParakeetModelSet> models = co_await state->kit->loadModels(location);
    co_await replaceRecognizer(state, std::move(models), location);
}

QCoro::Task<> downloadAndPreloadInTurn(std::shared_ptr<State> state, QString directory,
                                       ParakeetTranscriptionService::ProgressHandler onProgress) {
    const SerialQueue::Turn turn = co_await state->queue.next();
    if (state->downloadCancelled) throw DownloadJobCancelled();
    const QString location = co_await state->kit->downloadModels(directory, std::move(onProgress));
    std::shared_ptr<ParakeetModelSet> models = co_await state->kit->loadModels(location);
    // A cancel that came while loading still wins; the loaded set is dropped.
    if (state->downloadCancelled) throw DownloadJobCancelled();
    co_await replaceRecognizer(state, std::move(models), location);
}

QCoro::Task<> preloadWhenItsTurn(std::shared_ptr<State> state, QString directory) {
    const SerialQueue::Turn turn = co_await state->queue.next();
    co_await preloadInTurn(state, directory);
}

QCoro::Task<QString> transcribeWhenItsTurn(std::shared_ptr<State> state, QString modelPath, QString audioPath,
                                           QString languageCode) {
    const SerialQueue::Turn turn = co_await state->queue.next();
    if (!QFileInfo::exists(audioPath)) throw ParakeetServiceError(ParakeetServiceError::Case::AudioMissing);
    const AudioFiles::Format format = AudioFiles::formatOf(audioPath);
    if (format.sampleRate <= 0 || double(format.frames) / format.sampleRate < kShortestTranscribedSeconds) {
        co_return QString();
    }
    co_await preloadInTurn(state, modelPath);
    if (!state->recognizer) throw ParakeetServiceError(ParakeetServiceError::Case::ModelNotLoaded);
    const std::optional<QString> hint = LocalParakeetTranscriptionService::languageHint(languageCode);
    const QString text = co_await state->recognizer->transcribe(audioPath, hint);
    co_return text.trimmed();
}

QCoro::Task<> unloadWhenItsTurn(std::shared_ptr<State> state) {
    const SerialQueue::Turn turn = co_await state->queue.next();
    if (state->recognizer) state->recognizer->cleanUp();
    state->recognizer.reset();
    state->loadedDirectory.reset();
}

}  // namespace

LocalParakeetTranscriptionService::LocalParakeetTranscriptionService(std::shared_ptr<ParakeetSpeechKit> kit)
    : m_state(std::make_shared<State>(std::move(kit))) {}

LocalParakeetTranscriptionService::~LocalParakeetTranscriptionService() = default;

std::optional<QString> LocalParakeetTranscriptionService::languageHint(const QString &languageCode) {
    static const QStringList known{u"en"_s, u"es"_s, u"fr"_s, u"de"_s, u"it"_s, u"pt"_s, u"ro"_s,
                                   u"nl"_s, u"da"_s, u"sv"_s, u"fi"_s, u"hu"_s, u"et"_s, u"lv"_s,
                                   u"lt"_s, u"mt"_s, u"pl"_s, u"cs"_s, u"sk"_s, u"sl"_s, u"hr"_s,
                                   u"bs"_s, u"ru"_s, u"uk"_s, u"be"_s, u"bg"_s, u"sr"_s, u"el"_s};
    if (known.contains(languageCode)) return languageCode;
    return std::nullopt;  // "auto" and every other code
}

QCoro::Task<bool> LocalParakeetTranscriptionService::isInstalled(QString directory) {
    co_return m_state->kit->modelsExist(standardized(directory));
}

QCoro::Task<> LocalParakeetTranscriptionService::downloadAndPreload(QString directory, ProgressHandler onProgress) {
    m_state->downloadCancelled = false;
    return downloadAndPreloadInTurn(m_state, std::move(directory), std::move(onProgress));
}

void LocalParakeetTranscriptionService::cancelDownload() {
    m_state->downloadCancelled = true;
    m_state->kit->cancelDownload();
}

QCoro::Task<> LocalParakeetTranscriptionService::preload(QString directory) {
    return preloadWhenItsTurn(m_state, std::move(directory));
}

QCoro::Task<QString> LocalParakeetTranscriptionService::transcribe(QString modelPath, QString audioPath,
                                                                   QString languageCode) {
    return transcribeWhenItsTurn(m_state, std::move(modelPath), std::move(audioPath), std::move(languageCode));
}

QCoro::Task<> LocalParakeetTranscriptionService::unload() { return unloadWhenItsTurn(m_state); }

}  // namespace quillory::host
