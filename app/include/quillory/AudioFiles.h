#pragma once

// Sound files as speech models take them, for the program's own speech kit.

#include <QString>
#include <QtGlobal>

#include <vector>

namespace quillory::AudioFiles {

struct Format {
    qint64 frames = 0;
    int sampleRate = 0;
};

// The file's length in frames and its sample rate, from its header. Throws
// StateError when the file cannot be opened as sound.
Format formatOf(const QString &path);

// The whole file as mono 16 kHz float samples (mixed down and resampled as
// needed). Throws StateError when it cannot be read.
std::vector<float> readSpeechSamples(const QString &path);

}  // namespace quillory::AudioFiles
