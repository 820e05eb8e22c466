#include "platform/pocketsphinx/PocketSphinxStream.h"

#include "platform/pocketsphinx/PocketSphinxDecoder.h"

#include <QLoggingCategory>
#include <QStringList>

#include <exception>

namespace quillory::host {

namespace {

// Where a stop's time goes (debug level: QT_LOGGING_RULES="quillory.speech.debug=true").
Q_LOGGING_CATEGORY(lcSpeech, "quillory.speech", QtInfoMsg)

double millisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

PocketSphinxStream::Listener::Listener(SpeechRecognitionRequest::ResultHandler onResult,
                                       SpeechRecognitionRequest::ErrorHandler onError)
    : m_onResult(std::move(onResult)), m_onError(std::move(onError)) {}

void PocketSphinxStream::Listener::deliver(const SpeechRecognitionResult &result) {
    std::lock_guard lock(m_mutex);
    if (m_done) return;
    if (result.isFinal) m_done = true;
    m_onResult(result);
}

void PocketSphinxStream::Listener::fail(const QString &description) {
    std::lock_guard lock(m_mutex);
    if (m_done) return;
    m_done = true;
    m_onError(description);
}

void PocketSphinxStream::Listener::cancel() {
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_onResult = nullptr;
    m_onError = nullptr;
}

PocketSphinxStream::PocketSphinxStream(QString modelDirectory)
    : m_modelDirectory(std::move(modelDirectory)), m_worker([this] { run(); }) {}

PocketSphinxStream::~PocketSphinxStream() {
    m_queue.close(true);
    m_worker.join();
}

void PocketSphinxStream::open(quint64 epoch, std::shared_ptr<Listener> listener) {
    m_queue.push({Kind::Open, epoch, {}, std::move(listener)});
}

void PocketSphinxStream::append(quint64 epoch, std::span<const qint16> samples) {
    m_queue.push({Kind::Audio, epoch, std::vector<qint16>(samples.begin(), samples.end()), nullptr});
}

void PocketSphinxStream::end(quint64 epoch, std::shared_ptr<Listener> listener) {
    m_queue.push({Kind::End, epoch, {}, std::move(listener)});
}

void PocketSphinxStream::close(quint64 epoch) { m_queue.push({Kind::Close, epoch, {}, nullptr}); }

void PocketSphinxStream::run() {
    while (auto item = m_queue.pop()) handle(*item);
    abandonUtterance();
}

void PocketSphinxStream::handle(Item &item) {
    if (item.epoch < m_epoch) return;  // left over from an earlier recording
    if (item.epoch > m_epoch) {
        abandonUtterance();
        m_epoch = item.epoch;
        m_current.reset();
        m_pendingFinals.clear();
        m_collected.clear();
        m_failureReported = false;
    }
    switch (item.kind) {
    case Kind::Open:
        m_current = std::move(item.listener);
        ensureDecoder();  // load the model while the user starts speaking
        // Utterances that ended between two requests belong to the next one.
        if (!m_pendingFinals.empty()) {
            m_current->deliver(takePendingFinals());
            m_current.reset();
        }
        break;
    case Kind::Audio:
        if (!ensureDecoder()) break;
        m_collected.insert(m_collected.end(), item.samples.begin(), item.samples.end());
        if (qsizetype(m_collected.size()) >= decodeBlock) decodeCollected();
        break;
    case Kind::End:
        decodeCollected();
        finishUtterance(item);
        break;
    case Kind::Close:
        abandonUtterance();
        m_current.reset();
        m_pendingFinals.clear();
        m_collected.clear();
        break;
    }
}

bool PocketSphinxStream::ensureDecoder() {
    if (!m_decoder && !m_loadFailure) {
        try {
            m_decoder = std::make_unique<PocketSphinxDecoder>(m_modelDirectory);
        } catch (const std::exception &error) {
            m_loadFailure = QString::fromUtf8(error.what());
        }
    }
    if (m_loadFailure && !m_failureReported) {
        // Once per recording: a restarted request would only fail the same way.
        m_failureReported = true;
        failCurrent(*m_loadFailure);
    }
    return m_decoder != nullptr;
}

void PocketSphinxStream::decodeCollected() {
    if (m_collected.empty() || !m_decoder) return;
    std::vector<qint16> samples;
    samples.swap(m_collected);
    decode(samples);
}

void PocketSphinxStream::decode(const std::vector<qint16> &samples) {
    if (!m_inUtterance) {
        m_decoder->startUtterance();
        m_inUtterance = true;
        m_speechStarted = false;
        m_samplesSincePartial = 0;
        m_lastPartial.clear();
    }
    if (!m_decoder->process(samples)) {
        abandonUtterance();
        failCurrent(QStringLiteral("The speech decoder rejected the audio."));
        return;
    }
    const bool inSpeech = m_decoder->inSpeech();
    if (inSpeech) m_speechStarted = true;
    if (m_speechStarted && !inSpeech) {
        m_decoder->endUtterance();
        m_inUtterance = false;
        SpeechRecognitionResult result = m_decoder->hypothesis();
        if (result.text.isEmpty()) return;  // noise, not words: the request goes on
        result.isFinal = true;
        deliverFinal(std::move(result));
        return;
    }
    if (!m_speechStarted || !m_current) return;
    m_samplesSincePartial += qsizetype(samples.size());
    if (m_samplesSincePartial < partialInterval) return;
    m_samplesSincePartial = 0;
    SpeechRecognitionResult partial = m_decoder->hypothesis();
    if (partial.text.isEmpty() || partial.text == m_lastPartial) return;
    m_lastPartial = partial.text;
    m_current->deliver(partial);
}

void PocketSphinxStream::deliverFinal(SpeechRecognitionResult result) {
    if (m_current && !m_current->isEnding()) {
        m_current->deliver(result);
        m_current.reset();
    } else {
        m_pendingFinals.push_back(std::move(result));
    }
}

void PocketSphinxStream::finishUtterance(const Item &end) {
    const auto started = std::chrono::steady_clock::now();
    const bool wasInUtterance = m_decoder && m_inUtterance;
    if (wasInUtterance) {
        m_decoder->endUtterance();
        m_inUtterance = false;
        SpeechRecognitionResult last = m_decoder->hypothesis();
        if (!last.text.isEmpty()) m_pendingFinals.push_back(std::move(last));
    }
    qCDebug(lcSpeech, "audio end: %.1f ms behind queued audio, %.1f ms to end the utterance%s",
            millisecondsBetween(end.queuedAt, started), millisecondsBetween(started, std::chrono::steady_clock::now()),
            wasInUtterance ? "" : " (none open)");
    SpeechRecognitionResult result = takePendingFinals();
    if (end.listener) end.listener->deliver(result);
    if (end.listener == m_current) m_current.reset();
}

SpeechRecognitionResult PocketSphinxStream::takePendingFinals() {
    SpeechRecognitionResult result;
    result.isFinal = true;
    if (m_pendingFinals.size() == 1) {
        result = std::move(m_pendingFinals.front());
        result.isFinal = true;
    } else {
        // Words of several utterances: their times would not compare, so none are given.
        QStringList texts;
        for (const SpeechRecognitionResult &pending : m_pendingFinals) texts << pending.text;
        result.text = texts.join(u' ');
    }
    m_pendingFinals.clear();
    return result;
}

void PocketSphinxStream::abandonUtterance() {
    if (m_decoder && m_inUtterance) m_decoder->endUtterance();
    m_inUtterance = false;
    m_speechStarted = false;
}

void PocketSphinxStream::failCurrent(const QString &description) {
    if (!m_current) return;
    m_current->fail(description);
    m_current.reset();
}

}  // namespace quillory::host
