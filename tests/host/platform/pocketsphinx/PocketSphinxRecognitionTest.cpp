#include "platform/pocketsphinx/PocketSphinxDecoder.h"
#include "platform/pocketsphinx/PocketSphinxRecognition.h"

#include "support/Await.h"
#include "support/SpeechFixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace quillory::host {
namespace {

using namespace Qt::StringLiterals;
namespace fixtures = test::SpeechFixtures;

// Drives a recognizer the way the recorder does: audio from a thread of its
// own into the current request, results back on the main thread, a new
// request after every final result.
class RecognitionDriver {
public:
    explicit RecognitionDriver(SpeechRecognizer &recognizer) : m_recognizer(recognizer) { startRequest(); }

    // Feeds the samples in blocks of `blockSize` as fast as the thread can.
    void feed(const std::vector<qint16> &samples, size_t blockSize) {
        std::thread audio([&] {
            for (size_t offset = 0; offset < samples.size(); offset += blockSize) {
                const size_t size = std::min(blockSize, samples.size() - offset);
                std::lock_guard lock(m_mutex);
                m_request->append(std::span<const qint16>(samples.data() + offset, size));
            }
        });
        audio.join();
    }

    void endAudio() {
        std::lock_guard lock(m_mutex);
        m_ending = m_request;
        m_request->endAudio();
    }

    bool finished() const { return m_finished; }
    QStringList finals;
    QStringList partials;
    QStringList errors;

private:
    void startRequest() {
        auto request = m_recognizer.startRequest(
            [this](const SpeechRecognitionResult &result) {
                QMetaObject::invokeMethod(qApp, [this, result] { handle(result); }, Qt::QueuedConnection);
            },
            [this](const QString &description) {
                QMetaObject::invokeMethod(qApp, [this, description] { errors << description; }, Qt::QueuedConnection);
            });
        std::lock_guard lock(m_mutex);
        m_request = std::move(request);
    }

    void handle(const SpeechRecognitionResult &result) {
        if (!result.isFinal) {
            partials << result.text;
            return;
        }
        if (!result.text.isEmpty()) finals << result.text;
        bool wasEnding = false;
        {
            std::lock_guard lock(m_mutex);
            wasEnding = m_ending != nullptr;
        }
        if (wasEnding) {
            m_finished = true;
        } else {
            startRequest();
        }
    }

    SpeechRecognizer &m_recognizer;
    std::mutex m_mutex;
    std::shared_ptr<SpeechRecognitionRequest> m_request;
    std::shared_ptr<SpeechRecognitionRequest> m_ending;
    bool m_finished = false;
};

// The five LibriVox passages, each followed by a second or so of silence that
// rounds it up to whole 2048-sample blocks.
std::vector<std::vector<qint16>> passages() {
    std::vector<std::vector<qint16>> all;
    for (const QString &name : fixtures::libriVoxNames()) {
        std::vector<qint16> passage = fixtures::samplesOf(fixtures::libriVoxPath(name));
        passage.resize((passage.size() + 16'000 + 2047) / 2048 * 2048, 0);
        all.push_back(std::move(passage));
    }
    return all;
}

TEST(PocketSphinxRecognitionTest, StreamingRecognitionHearsExactlyWhatPocketSphinxsOwnBatchDecoderHears) {
    QTemporaryDir directory;
    const std::vector<std::vector<qint16>> parts = passages();
    ASSERT_EQ(parts.size(), 5u);
    std::vector<qint16> samples;
    for (const auto &part : parts) samples.insert(samples.end(), part.begin(), part.end());
    const QString wavPath = directory.path() + u"/passages.wav"_s;
    ASSERT_TRUE(fixtures::writeWav(wavPath, samples));
    // The same search as the stream's decoder: what is compared is the streaming.
    const QString batch = fixtures::batchTranscript(wavPath, PocketSphinxDecoder::searchOptions());
    ASSERT_FALSE(batch.isEmpty());

    PocketSphinxRecognition recognition;
    ASSERT_TRUE(recognition.isInstalled());
    auto recognizer = recognition.recognizerFor(u"en-US"_s);
    ASSERT_TRUE(recognizer);
    EXPECT_TRUE(recognizer->isAvailable());
    EXPECT_TRUE(recognizer->supportsOnDeviceRecognition());
    RecognitionDriver driver(*recognizer);
    // pocketsphinx_continuous reads 2048 samples at a time and segments after each
    // read; so does this stream. Each passage ends an utterance, so requests
    // restart along the way.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const qsizetype before = driver.finals.size();
        driver.feed(parts[i], 2048);
        ASSERT_TRUE(test::waitUntil([&] { return driver.finals.size() > before; }, 120'000)) << "passage " << i;
    }
    driver.feed(parts.back(), 2048);
    driver.endAudio();
    ASSERT_TRUE(test::waitUntil([&] { return driver.finished(); }, 120'000));

    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u"; "_s).toStdString();
    EXPECT_GE(driver.finals.size(), 5);
    EXPECT_FALSE(driver.partials.isEmpty());
    EXPECT_EQ(driver.finals.join(u' '), batch);
}

TEST(PocketSphinxRecognitionTest, ServesEnglishLocalesOnly) {
    PocketSphinxRecognition recognition;
    for (const QString &locale : {u"en-US"_s, u"en-GB"_s, u"en-IN"_s}) EXPECT_TRUE(recognition.recognizerFor(locale)) << locale.toStdString();
    for (const QString &locale : {u"zh-CN"_s, u"zh-TW"_s, u"yue-CN"_s}) EXPECT_FALSE(recognition.recognizerFor(locale)) << locale.toStdString();
}

TEST(PocketSphinxRecognitionTest, WithoutItsModelTheRecognizerIsUnavailable) {
    QTemporaryDir empty;
    PocketSphinxRecognition recognition(empty.path());
    EXPECT_FALSE(recognition.isInstalled());
    const auto recognizer = recognition.recognizerFor(u"en-US"_s);
    ASSERT_TRUE(recognizer);
    EXPECT_FALSE(recognizer->isAvailable());
}

}  // namespace
}  // namespace quillory::host
