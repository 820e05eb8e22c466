#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace quillory::test {

// Real English speech from Debian's pocketsphinx-testdata (LibriVox
// recordings, 16 kHz mono, with their transcriptions), and PocketSphinx's own
// batch decoder to compare with.
namespace SpeechFixtures {

QString libriVoxDirectory();
// The recordings' names (without ".wav"), in their listed order.
QStringList libriVoxNames();
QString libriVoxPath(const QString &name);
// The reference words of a recording, lower case.
QString referenceTranscript(const QString &name);
// The samples of a 16-bit mono WAV file; fails the test when it cannot be read.
std::vector<qint16> samplesOf(const QString &wavPath);
// Writes samples as a 16 kHz mono WAV file.
bool writeWav(const QString &path, const std::vector<qint16> &samples);
// pocketsphinx_continuous -infile with its defaults, or with these options
// instead: its utterances, joined by spaces.
QString batchTranscript(const QString &wavPath, const QStringList &options = {});
// Word error rate in percent: word-level edit distance over the reference's word count.
double wordErrorRate(const QString &reference, const QString &hypothesis);

}  // namespace SpeechFixtures

}  // namespace quillory::test
