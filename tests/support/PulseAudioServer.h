#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quillory::test {

// A private PulseAudio daemon for one test, in its own runtime and state
// folders, reached through a socket in a temporary folder. With a null sink
// the sink's monitor is the default source: what a test plays into the sink
// is what the "microphone" hears. It points this process's clients at itself
// (PULSE_SERVER) while it lives, and fails the test loudly when PulseAudio is
// missing or does not come up.
class PulseAudioServer {
public:
    enum class Devices { NullSink, None };

    explicit PulseAudioServer(Devices devices = Devices::NullSink);
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer &) = delete;
    PulseAudioServer &operator=(const PulseAudioServer &) = delete;

    bool isRunning() const { return m_daemon.state() == QProcess::Running; }
    // "unix:/tmp/…/native"
    QString address() const;

    // Plays a sound file into the null sink with paplay; runs the event loop
    // meanwhile and returns once it has been played. False when paplay failed.
    bool play(const QString &path);
    // Starts playing and returns at once; `playing` tells when it is over.
    void startPlaying(const QString &path);
    bool playing() const { return m_player.state() != QProcess::NotRunning; }
    bool playedSuccessfully() const;

    // Takes the null sink (and so the default source) away, like an unplugged device.
    bool removeNullSink();
    // Ends the daemon, like a sound server that crashed.
    void kill();

private:
    QProcessEnvironment clientEnvironment() const;

    QTemporaryDir m_directory;
    QProcess m_daemon;
    QProcess m_player;
    QByteArray m_previousServer;
    bool m_hadPreviousServer = false;
};

}  // namespace quillory::test
