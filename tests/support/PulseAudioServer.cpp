#include "PulseAudioServer.h"

#include "Await.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

PulseAudioServer::PulseAudioServer(Devices devices) {
    m_hadPreviousServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    m_previousServer = qgetenv("PULSE_SERVER");
    const QString root = m_directory.path();
    QDir().mkpath(root + u"/runtime"_s);
    QDir().mkpath(root + u"/state"_s);

    QString script = u"load-module module-native-protocol-unix auth-anonymous=1 socket=%1/native\n"_s.arg(root);
    if (devices == Devices::NullSink) {
        // The sink runs at the test speech's own format, so that what the
        // "microphone" hears is the file itself, not a resampled copy.
        script += u"load-module module-null-sink sink_name=quillory_null format=s16le rate=16000 channels=1\n"
                  u"set-default-sink quillory_null\n"
                  u"set-default-source quillory_null.monitor\n"_s;
    }
    QFile file(root + u"/default.pa"_s);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0) {
        ADD_FAILURE() << "cannot write the PulseAudio script";
        return;
    }
    file.close();

    // Everything private: no session bus, no autospawned or shared daemon.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, root);
    environment.insert(u"XDG_RUNTIME_DIR"_s, root + u"/runtime"_s);
    environment.insert(u"PULSE_RUNTIME_PATH"_s, root + u"/runtime"_s);
    environment.insert(u"PULSE_STATE_PATH"_s, root + u"/state"_s);
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"disabled:"_s);
    environment.remove(u"PULSE_SERVER"_s);
    m_daemon.setProcessEnvironment(environment);
    // Into a file: a full pipe would stall the daemon.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.setStandardOutputFile(root + u"/daemon.log"_s);
    m_daemon.start(u"pulseaudio"_s, {u"-n"_s, u"-F"_s, root + u"/default.pa"_s, u"--daemonize=no"_s,
                                     u"--exit-idle-time=-1"_s, u"--use-pid-file=no"_s, u"--log-target=stderr"_s});
    if (!m_daemon.waitForStarted(10'000)) {
        ADD_FAILURE() << "PulseAudio could not be started (install the pulseaudio package): "
                      << m_daemon.errorString().toStdString();
        return;
    }
    const QString socket = root + u"/native"_s;
    if (!waitUntil([&] { return QFileInfo::exists(socket) || m_daemon.state() != QProcess::Running; }, 20'000) ||
        !isRunning()) {
        QFile log(root + u"/daemon.log"_s);
        log.open(QIODevice::ReadOnly);
        ADD_FAILURE() << "PulseAudio did not come up: " << log.readAll().toStdString();
        return;
    }
    qputenv("PULSE_SERVER", address().toUtf8());
}

PulseAudioServer::~PulseAudioServer() {
    if (m_player.state() != QProcess::NotRunning) {
        m_player.kill();
        m_player.waitForFinished(5'000);
    }
    kill();
    if (m_hadPreviousServer) {
        qputenv("PULSE_SERVER", m_previousServer);
    } else {
        qunsetenv("PULSE_SERVER");
    }
}

QString PulseAudioServer::address() const { return u"unix:"_s + m_directory.path() + u"/native"_s; }

QProcessEnvironment PulseAudioServer::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PULSE_SERVER"_s, address());
    return environment;
}

bool PulseAudioServer::play(const QString &path) {
    startPlaying(path);
    if (!waitUntil([this] { return !playing(); }, 60'000)) return false;
    return playedSuccessfully();
}

void PulseAudioServer::startPlaying(const QString &path) {
    m_player.setProcessEnvironment(clientEnvironment());
    m_player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_player.start(u"paplay"_s, {path});
    if (!m_player.waitForStarted(10'000)) {
        ADD_FAILURE() << "paplay could not be started (install the pulseaudio-utils package)";
    }
}

bool PulseAudioServer::playedSuccessfully() const {
    return m_player.state() == QProcess::NotRunning && m_player.exitStatus() == QProcess::NormalExit &&
           m_player.exitCode() == 0;
}

bool PulseAudioServer::removeNullSink() {
    QProcess pactl;
    pactl.setProcessEnvironment(clientEnvironment());
    pactl.start(u"pactl"_s, {u"unload-module"_s, u"module-null-sink"_s});
    return pactl.waitForFinished(10'000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

void PulseAudioServer::kill() {
    if (m_daemon.state() == QProcess::NotRunning) return;
    m_daemon.kill();
    m_daemon.waitForFinished(5'000);
}

}  // namespace quillory::test
