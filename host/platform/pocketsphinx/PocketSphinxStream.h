#pragma once

#include "platform/SpeechRecognizer.h"
#include "platform/pocketsphinx/BlockingQueue.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillory::host {

class PocketSphinxDecoder;

// Continuous recognition on one worker thread, segmented the way PocketSphinx's
// own continuous listener does it: an utterance ends when the voice-activity
// detector hears speech end, and its hypothesis is a final result. Audio,
// requests and their ends travel through one queue, so the decoder sees every
// sample in the order it was captured. A recording is an epoch: whatever is
// still queued for an earlier epoch is dropped.
class PocketSphinxStream {
public:
    // Where one request's results go; handlers run on the worker and never
    // after `cancel` returns, and nothing follows a final result or an error.
    class Listener {
    public:
        Listener(SpeechRecognitionRequest::ResultHandler onResult, SpeechRecognitionRequest::ErrorHandler onError);
        void deliver(const SpeechRecognitionResult &result);
        void fail(const QString &description);
        void cancel();
        // Set as soon as the request's audio ends, before the end travels the
        // queue: utterances that end after it are kept for the one final result.
        void markEnding() { m_ending = true; }
        bool isEnding() const { return m_ending; }

    private:
        std::atomic<bool> m_ending{false};
        std::mutex m_mutex;
        SpeechRecognitionRequest::ResultHandler m_onResult;
        SpeechRecognitionRequest::ErrorHandler m_onError;
        bool m_done = false;
    };

    // Audio of this many samples between partial results (a quarter second).
    static constexpr qsizetype partialInterval = 4'000;
    // Audio is decoded in blocks of at least this many samples (128 ms, what
    // pocketsphinx_continuous reads at a time): waking the decoder for every
    // capture buffer costs CPU, as its model falls out of the cache in
    // between. The end of a request decodes what is left at once.
    static constexpr qsizetype decodeBlock = 2'048;

    explicit PocketSphinxStream(QString modelDirectory);
    ~PocketSphinxStream();  // drops what is queued; waits for the sample being decoded
    PocketSphinxStream(const PocketSphinxStream &) = delete;
    PocketSphinxStream &operator=(const PocketSphinxStream &) = delete;

    quint64 newEpoch() { return ++m_lastEpoch; }
    void open(quint64 epoch, std::shared_ptr<Listener> listener);
    void append(quint64 epoch, std::span<const qint16> samples);
    void end(quint64 epoch, std::shared_ptr<Listener> listener);
    void close(quint64 epoch);

private:
    enum class Kind { Open, Audio, End, Close };
    struct Item {
        Kind kind;
        quint64 epoch;
        std::vector<qint16> samples;
        std::shared_ptr<Listener> listener;
        std::chrono::steady_clock::time_point queuedAt = std::chrono::steady_clock::now();
    };

    void run();
    void handle(Item &item);
    bool ensureDecoder();
    void decodeCollected();
    void decode(const std::vector<qint16> &samples);
    void finishUtterance(const Item &end);
    void deliverFinal(SpeechRecognitionResult result);
    // The results waiting, joined into one final result.
    SpeechRecognitionResult takePendingFinals();
    void abandonUtterance();
    void failCurrent(const QString &description);

    const QString m_modelDirectory;
    std::atomic<quint64> m_lastEpoch{0};
    BlockingQueue<Item> m_queue;

    // The worker's own state.
    std::unique_ptr<PocketSphinxDecoder> m_decoder;
    std::optional<QString> m_loadFailure;
    quint64 m_epoch = 0;
    bool m_failureReported = false;
    std::shared_ptr<Listener> m_current;
    std::deque<SpeechRecognitionResult> m_pendingFinals;  // utterances that ended between requests
    std::vector<qint16> m_collected;  // audio not yet decoded, less than a block
    bool m_inUtterance = false;
    bool m_speechStarted = false;
    qsizetype m_samplesSincePartial = 0;
    QString m_lastPartial;

    std::thread m_worker;  // last: it starts once everything above exists
};

}  // namespace quillory::host
