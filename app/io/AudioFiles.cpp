#include "quillory/AudioFiles.h"

#include "io/AudioFileReader.h"

// The program's view of the library's audio reading: one reader for both.
namespace quillory::AudioFiles {

Format formatOf(const QString &path) { return AudioFileReader::formatOf(path); }

std::vector<float> readSpeechSamples(const QString &path) { return AudioFileReader::readSpeechSamples(path); }

}  // namespace quillory::AudioFiles
