#include "InferenceFixtures.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <stdexcept>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace quillory::test {

namespace {

QTemporaryDir &modelDirectory() {
    static QTemporaryDir directory;
    return directory;
}

QString generate(const QString &script, const QString &fileName, const QString &pythonPath = {},
                 const QStringList &options = {}) {
    const QString output = modelDirectory().filePath(fileName);
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    if (!pythonPath.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PYTHONPATH"_s, pythonPath);
        python.setProcessEnvironment(environment);
    }
    // Debian's python3: its numpy comes from python3-numpy.
    python.start(u"/usr/bin/python3"_s, QStringList{QStringLiteral(TEST_SUPPORT_DIR) + u"/models/"_s + script, output}
                                             << options);
    if (!python.waitForFinished(120'000) || python.exitCode() != 0) {
        throw std::runtime_error("generating " + fileName.toStdString() + " failed: " +
                                 python.readAll().toStdString() + python.errorString().toStdString());
    }
    return output;
}

}  // namespace

const QString &tinyWhisperModel() {
    static const QString path = generate(u"make_tiny_whisper.py"_s, u"tiny-whisper.bin"_s);
    return path;
}

const QString &tinyLlamaModel() {
    static const QString path = generate(u"make_tiny_llama.py"_s, u"tiny-llama.gguf"_s, QStringLiteral(GGUF_PY_DIR));
    return path;
}

const QString &tinyParakeetModel() {
    static const QString path = generate(u"generate_parakeet_test_model.py"_s, u"tiny-parakeet.bin"_s);
    return path;
}

const QString &tinyParakeetModelSaying() {
    static const QString path = generate(u"generate_parakeet_test_model.py"_s, u"tiny-parakeet-saying.bin"_s, {},
                                         {u"--says"_s, tinyParakeetWords()});
    return path;
}

QString tinyParakeetWords() { return u"please send the quarterly report"_s; }

QString fakeLlamaServerProgram() { return QStringLiteral(TEST_SUPPORT_DIR) + u"/fake_llama_server.py"_s; }

void writeNoiseWav(const QString &path, double seconds, int sampleRate, int channels, int peak) {
    const auto frames = static_cast<quint32>(seconds * sampleRate);
    const quint32 dataBytes = frames * static_cast<quint32>(channels) * 2;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path.toStdString());
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(channels) << quint32(sampleRate)
        << quint32(sampleRate * channels * 2) << quint16(channels * 2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    QRandomGenerator random(7);
    for (quint32 sample = 0; sample < frames * static_cast<quint32>(channels); ++sample) {
        out << static_cast<qint16>(peak == 0 ? 0 : random.bounded(-peak, peak));
    }
}

QList<qint64> childProcessesNamed(const QString &name) {
    QList<qint64> children;
    const QByteArray parent = QByteArray::number(::getpid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || !processRuns(pid)) continue;
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        QFile commandLine(u"/proc/"_s + entry + u"/cmdline"_s);
        if (!stat.open(QIODevice::ReadOnly) || !commandLine.open(QIODevice::ReadOnly)) continue;
        // "pid (comm) state ppid ..."; comm may hold spaces, so split after its ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The program, or the script an interpreter runs.
        const QList<QByteArray> words = commandLine.readAll().split('\0');
        const QByteArray suffix = '/' + name.toUtf8();
        const bool named = words.value(0).endsWith(suffix) || words.value(1).endsWith(suffix);
        if (fields.value(1) == parent && named) children << pid;
    }
    return children;
}

bool processRuns(qint64 pid) {
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

}  // namespace quillory::test
