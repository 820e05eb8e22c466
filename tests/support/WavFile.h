#pragma once

#include <QFile>
#include <QString>
#include <QtEndian>

#include <optional>
#include <vector>

namespace quillory::test {

// A canonical 44-byte-header PCM WAV file as the recorder writes it.
struct WavFile {
    quint16 format = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bitsPerSample = 0;
    quint32 dataBytes = 0;      // as the header says
    std::vector<qint16> samples;  // what the file holds after the header

    static std::optional<WavFile> read(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = file.readAll();
        if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " || bytes.mid(36, 4) != "data") {
            return std::nullopt;
        }
        const char *data = bytes.constData();
        WavFile wav;
        wav.format = qFromLittleEndian<quint16>(data + 20);
        wav.channels = qFromLittleEndian<quint16>(data + 22);
        wav.sampleRate = qFromLittleEndian<quint32>(data + 24);
        wav.bitsPerSample = qFromLittleEndian<quint16>(data + 34);
        wav.dataBytes = qFromLittleEndian<quint32>(data + 40);
        wav.samples.resize(size_t(bytes.size() - 44) / 2);
        for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = qFromLittleEndian<qint16>(data + 44 + 2 * i);
        return wav;
    }
};

}  // namespace quillory::test
