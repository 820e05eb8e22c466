#pragma once

#include "platform/AudioClipPlayer.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace quillory::host {

// Clips through Qt Multimedia on the sound server's default output.
class QtAudioClipPlayer : public AudioClipPlayer {
public:
    QtAudioClipPlayer();
    ~QtAudioClipPlayer() override;

    bool play(const QString &path) override;
    void stop() override;

private:
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};

}  // namespace quillory::host
