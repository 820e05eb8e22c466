#pragma once

#include <QString>

namespace quillory::host {

// Plays one recorded clip at a time from its file, for the history's replay.
class AudioClipPlayer {
public:
    virtual ~AudioClipPlayer() = default;

    // Stops the clip that is playing and starts the file's; false when the file
    // cannot be read as audio (nothing plays then).
    virtual bool play(const QString &path) = 0;
    // Stops the clip that is playing, if any.
    virtual void stop() = 0;
};

}  // namespace quillory::host
