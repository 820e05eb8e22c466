#include "AudioFileReader.h"

#include "channel/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace quillory::AudioFileReader {

namespace {

// Samples read, mixed down and resampled at a time: only the 16 kHz mono result
// grows with the length of the file.
constexpr sf_count_t kBlockSamples = 65536;
// A header may claim any length; room is set aside for at most an hour of it.
constexpr sf_count_t kMaxReservedSamples = sf_count_t{kSpeechSampleRate} * 60 * 60;

struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};

struct ResamplerDeleter {
    void operator()(SRC_STATE *state) const { src_delete(state); }
};

[[noreturn]] void fail(const QString &path, const QString &reason) {
    throw StateError(u"The audio file %1 could not be read: %2"_s.arg(path, reason));
}

// Averages each frame's channels in place: the first `frames` floats become mono.
void mixDown(std::vector<float> &block, sf_count_t frames, int channels) {
    if (channels == 1) return;
    for (sf_count_t frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (int channel = 0; channel < channels; ++channel) {
            sum += block[static_cast<size_t>(frame * channels + channel)];
        }
        block[static_cast<size_t>(frame)] = sum / static_cast<float>(channels);
    }
}

// Feeds mono blocks through libsamplerate into `output`; at the native rate it copies.
class Resampler {
public:
    Resampler(const QString &path, int fromRate, std::vector<float> &output)
        : m_path(path), m_ratio(double(kSpeechSampleRate) / fromRate), m_output(output) {
        if (fromRate == kSpeechSampleRate) return;
        int error = 0;
        m_state.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error));
        if (!m_state) fail(m_path, QString::fromUtf8(src_strerror(error)));
        m_scratch.resize(static_cast<size_t>(kBlockSamples));
    }

    void add(const float *mono, sf_count_t frames, bool last) {
        if (!m_state) {
            m_output.insert(m_output.end(), mono, mono + frames);
            return;
        }
        SRC_DATA data{};
        data.data_in = mono;
        data.input_frames = static_cast<long>(frames);
        data.src_ratio = m_ratio;
        data.end_of_input = last ? 1 : 0;
        // The converter may hold input back or fill the scratch block before it
        // took everything; at the end it is called until it has nothing left.
        for (;;) {
            data.data_out = m_scratch.data();
            data.output_frames = static_cast<long>(m_scratch.size());
            if (const int error = src_process(m_state.get(), &data); error != 0) {
                fail(m_path, QString::fromUtf8(src_strerror(error)));
            }
            m_output.insert(m_output.end(), m_scratch.begin(), m_scratch.begin() + data.output_frames_gen);
            data.data_in += data.input_frames_used;
            data.input_frames -= data.input_frames_used;
            if (data.input_frames == 0 && (!last || data.output_frames_gen == 0)) break;
        }
    }

private:
    QString m_path;
    double m_ratio;
    std::vector<float> &m_output;
    std::unique_ptr<SRC_STATE, ResamplerDeleter> m_state;
    std::vector<float> m_scratch;
};

}  // namespace

AudioFiles::Format formatOf(const QString &path) {
    if (QFileInfo(path).isDir()) fail(path, u"it is a folder, not a sound file"_s);
    SF_INFO info{};
    const QByteArray nativePath = QFile::encodeName(path);
    const std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(nativePath.constData(), SFM_READ, &info));
    if (!file) fail(path, QString::fromUtf8(sf_strerror(nullptr)));
    return {.frames = info.frames, .sampleRate = info.samplerate};
}

std::vector<float> readSpeechSamples(const QString &path) {
    if (QFileInfo(path).isDir()) fail(path, u"it is a folder, not a sound file"_s);
    SF_INFO info{};
    const QByteArray nativePath = QFile::encodeName(path);
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(nativePath.constData(), SFM_READ, &info));
    if (!file) fail(path, QString::fromUtf8(sf_strerror(nullptr)));
    if (info.channels < 1 || info.samplerate < 1) fail(path, u"it has no audio channels"_s);
    // Checked before anything is set aside for the samples: the resampler bridges at most 256:1.
    const double ratio = double(kSpeechSampleRate) / info.samplerate;
    if (!src_is_valid_ratio(ratio)) fail(path, u"its sample rate of %1 Hz is not supported"_s.arg(info.samplerate));

    std::vector<float> samples;
    const double expected = std::clamp(double(info.frames) * ratio, 0.0, double(kMaxReservedSamples));
    // A little more than expected: the converter may give a few samples more,
    // and growing past the reservation at the very end would double the memory.
    samples.reserve(static_cast<size_t>(expected) + 4096);
    Resampler resampler(path, info.samplerate, samples);
    const sf_count_t blockFrames = std::max<sf_count_t>(1, kBlockSamples / info.channels);
    std::vector<float> block(static_cast<size_t>(blockFrames * info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_float(file.get(), block.data(), blockFrames);
        if (frames < 0) fail(path, QString::fromUtf8(sf_strerror(file.get())));
        mixDown(block, frames, info.channels);
        const bool last = frames < blockFrames;
        resampler.add(block.data(), frames, last);
        if (last) break;
    }
    return samples;
}

}  // namespace quillory::AudioFileReader
