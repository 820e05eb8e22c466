#pragma once

#include <QString>

namespace quillory::host {

// One timed unit (normally a word) of a live recognition result. Times are in
// seconds from the start of the audio of the current recognition request.
struct SpeechTranscriptPiece {
    QString text;
    double timestamp = 0;
    double duration = 0;

    friend bool operator==(const SpeechTranscriptPiece &, const SpeechTranscriptPiece &) = default;
};

}  // namespace quillory::host
