#pragma once

#include "quillory/AudioFiles.h"

#include <QString>

#include <vector>

namespace quillory {

// Reads a sound file (WAV, FLAC, Ogg… whatever libsndfile opens) as the mono
// 16 kHz float samples speech models take. Recordings are already in that form;
// other files are mixed down and resampled, block by block, so that only the
// result grows with the length of the file.
namespace AudioFileReader {

inline constexpr int kSpeechSampleRate = 16000;

// Length and sample rate from the header; throws StateError when the file cannot be opened.
AudioFiles::Format formatOf(const QString &path);

// Throws StateError when the file cannot be opened or decoded.
std::vector<float> readSpeechSamples(const QString &path);

}  // namespace AudioFileReader

}  // namespace quillory
