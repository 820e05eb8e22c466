#include "SpeechFixtures.h"

#include "recording/WavFileWriter.h"

#include "WavFile.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillory::test {

using namespace Qt::StringLiterals;

namespace SpeechFixtures {

QString libriVoxDirectory() { return QStringLiteral(POCKETSPHINX_TEST_DATA) + u"/librivox"_s; }

QStringList libriVoxNames() {
    QFile file(libriVoxDirectory() + u"/fileids"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "LibriVox test data missing (install pocketsphinx-testdata): " << file.fileName().toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString libriVoxPath(const QString &name) { return libriVoxDirectory() + u'/' + name + u".wav"_s; }

QString referenceTranscript(const QString &name) {
    QFile file(libriVoxDirectory() + u"/transcription"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "LibriVox transcriptions missing";
        return {};
    }
    // "<s> words </s> (name)"
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (!line.endsWith(u'(' + name + u')')) continue;
        QString words = line.left(line.lastIndexOf(u'('));
        words.remove(u"<s>"_s).remove(u"</s>"_s);
        return words.simplified().toLower();
    }
    ADD_FAILURE() << "no transcription for " << name.toStdString();
    return {};
}

std::vector<qint16> samplesOf(const QString &wavPath) {
    const auto wav = WavFile::read(wavPath);
    if (!wav) {
        ADD_FAILURE() << "not a WAV file: " << wavPath.toStdString();
        return {};
    }
    return wav->samples;
}

bool writeWav(const QString &path, const std::vector<qint16> &samples) {
    host::WavFileWriter writer(path);
    return writer.write(samples);
}

QString batchTranscript(const QString &wavPath, const QStringList &options) {
    QProcess decoder;
    decoder.start(u"pocketsphinx_continuous"_s, QStringList{u"-infile"_s, wavPath, u"-logfn"_s, u"/dev/null"_s} + options);
    if (!decoder.waitForFinished(120'000) || decoder.exitCode() != 0) {
        ADD_FAILURE() << "pocketsphinx_continuous failed (install the pocketsphinx package): "
                      << decoder.errorString().toStdString();
        return {};
    }
    return QString::fromUtf8(decoder.readAllStandardOutput()).simplified();
}

double wordErrorRate(const QString &reference, const QString &hypothesis) {
    const QStringList expected = reference.toLower().split(u' ', Qt::SkipEmptyParts);
    const QStringList heard = hypothesis.toLower().split(u' ', Qt::SkipEmptyParts);
    if (expected.isEmpty()) return heard.isEmpty() ? 0 : 100;
    std::vector<qsizetype> previous(size_t(heard.size() + 1)), current(previous.size());
    for (qsizetype j = 0; j <= heard.size(); ++j) previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= expected.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const qsizetype substitution = previous[size_t(j - 1)] + (expected[i - 1] == heard[j - 1] ? 0 : 1);
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return 100.0 * double(previous.back()) / double(expected.size());
}

}  // namespace SpeechFixtures

}  // namespace quillory::test
