/*
 * Runs speech recognition with one loaded Parakeet model, keeping the heavy work off the calling
 * thread. loadModels allocates a decoder state on the worker and stores it with its models in a
 * shared Loaded; transcribe needs that and throws StateError before it. Each job holds its own
 * reference to Loaded, so dropping the recognizer's reference does not pull the decoder from under
 * a running job.
 */
#include "platform/whispercpp/WhisperParakeetRecognizer.h"

#include "platform/whispercpp/WhisperParakeetModels.h"

#include "channel/Errors.h"
#include "quillory/AudioFiles.h"
#include "quillory/Background.h"

#include <parakeet.h>

#include <climits>

namespace quillory::host {

using namespace Qt::StringLiterals;

struct WhisperParakeetRecognizer::Loaded {
    std::shared_ptr<WhisperParakeetModels> models;
    parakeet_state *state = nullptr;  // the decoder's, reset by every transcription

    // The body runs before the members are destroyed, so the state is freed while models still
    // keeps its context alive.
    ~Loaded() { parakeet_free_state(state); }
};

WhisperParakeetRecognizer::WhisperParakeetRecognizer(QThreadPool &worker, int threads)
    : m_worker(worker), m_threads(threads) {}

WhisperParakeetRecognizer::~WhisperParakeetRecognizer() = default;

QCoro::Task<> WhisperParakeetRecognizer::loadModels(std::shared_ptr<ParakeetModelSet> models) {
    // The cast gives null both for a null argument and for a set made by another backend, so one
    // check covers both.
    auto whisperModels = std::dynamic_pointer_cast<WhisperParakeetModels>(models);
    if (!whisperModels) throw StateError(u"These Parakeet models were not loaded by whisper.cpp."_s);
    auto allocate = [whisperModels] {
        auto loaded = std::make_shared<Loaded>();
        loaded->models = whisperModels;
        loaded->state = parakeet_init_state(whisperModels->context());
        if (!loaded->state) throw StateError(u"whisper.cpp could not prepare the Parakeet decoder."_s);
        return loaded;
    };
    // The assignment happens only after the job succeeds; if allocation throws, a previously
    // loaded decoder stays in place.
    m_loaded = co_await runInBackground(&m_worker, std::move(allocate));
}

bool WhisperParakeetRecognizer::isAvailable() const { return m_loaded != nullptr; }

QCoro::Task<QString> WhisperParakeetRecognizer::transcribe(QString audioPath, std::optional<QString> /*language*/) {
    if (!m_loaded) throw StateError(u"The Parakeet recognizer has no model loaded."_s);
    auto run = [loaded = m_loaded, audioPath, threads = m_threads] {
        const std::vector<float> samples = AudioFiles::readSpeechSamples(audioPath);
        // The decoder takes an int count. At 16 kHz, INT_MAX samples are about 37 hours of audio.
        if (samples.size() > size_t(INT_MAX)) throw StateError(u"The recording is too long to transcribe."_s);
        parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
        params.n_threads = threads;
        params.no_context = true;  // a fresh decoder state for every file
        parakeet_context *context = loaded->models->context();
        if (parakeet_full_with_state(context, loaded->state, params, samples.data(), int(samples.size())) != 0) {
            throw StateError(u"whisper.cpp could not transcribe "_s + audioPath + u" with Parakeet."_s);
        }
        QString text;
        const int segments = parakeet_full_n_segments_from_state(loaded->state);
        for (int i = 0; i < segments; ++i) {
            // Segments are joined with no separator, so any spacing has to come from the segment
            // text itself.
            text += QString::fromUtf8(parakeet_full_get_segment_text_from_state(loaded->state, i));
        }
        return text;
    };
    co_return co_await runInBackground(&m_worker, std::move(run));
}

void WhisperParakeetRecognizer::cleanUp() { m_loaded.reset(); }

}  // namespace quillory::host
