#include "AudioFileReader.h"

#include "channel/Errors.h"

#include <QFile>

#include <samplerate.h>
#include <sndfile.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace quillory::AudioFileReader {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};

[[noreturn]] void fail(const QString &path, const QString &reason) {
    throw StateError(u"The audio file %1 could not be read: %2"_s.arg(path, reason));
}

std::vector<float> mixDown(const std::vector<float> &interleaved, int channels) {
    if (channels == 1) return interleaved;
    std::vector<float> mono(interleaved.size() / static_cast<size_t>(channels));
    for (size_t frame = 0; frame < mono.size(); ++frame) {
        float sum = 0;
        for (int channel = 0; channel < channels; ++channel) {
            sum += interleaved[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        }
        mono[frame] = sum / static_cast<float>(channels);
    }
    return mono;
}

std::vector<float> resample(const QString &path, const std::vector<float> &input, int fromRate) {
    if (fromRate == kSpeechSampleRate || input.empty()) return input;
    const double ratio = static_cast<double>(kSpeechSampleRate) / fromRate;
    std::vector<float> output(static_cast<size_t>(static_cast<double>(input.size()) * ratio) + 16);
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.data_out = output.data();
    data.output_frames = static_cast<long>(output.size());
    data.src_ratio = ratio;
    if (const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1); error != 0) {
        fail(path, QString::fromUtf8(src_strerror(error)));
    }
    output.resize(static_cast<size_t>(data.output_frames_gen));
    return output;
}

}  // namespace

std::vector<float> readSpeechSamples(const QString &path) {
    SF_INFO info{};
    const QByteArray nativePath = QFile::encodeName(path);
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(nativePath.constData(), SFM_READ, &info));
    if (!file) fail(path, QString::fromUtf8(sf_strerror(nullptr)));
    if (info.channels < 1 || info.samplerate < 1) fail(path, u"it has no audio channels"_s);

    std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t framesRead = sf_readf_float(file.get(), interleaved.data(), info.frames);
    if (framesRead < 0) fail(path, QString::fromUtf8(sf_strerror(file.get())));
    interleaved.resize(static_cast<size_t>(framesRead) * static_cast<size_t>(info.channels));

    return resample(path, mixDown(interleaved, info.channels), info.samplerate);
}

}  // namespace quillory::AudioFileReader
