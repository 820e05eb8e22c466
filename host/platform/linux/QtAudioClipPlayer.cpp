#include "QtAudioClipPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QMimeDatabase>
#include <QUrl>

namespace quillory::host {

QtAudioClipPlayer::QtAudioClipPlayer() = default;

QtAudioClipPlayer::~QtAudioClipPlayer() { stop(); }

bool QtAudioClipPlayer::play(const QString &path) {
    stop();
    // The player loads in the background and would report a bad file only
    // later; the caller needs the answer now, so the file's content decides.
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchContent);
    if (!type.name().startsWith(QStringLiteral("audio/"))) return false;
    if (!m_player) {
        m_output = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
    }
    m_player->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    m_player->play();
    return true;
}

void QtAudioClipPlayer::stop() {
    if (m_player) m_player->stop();
}

}  // namespace quillory::host
