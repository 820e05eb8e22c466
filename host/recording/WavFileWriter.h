#pragma once

#include <QString>
#include <QtGlobal>

#include <span>

namespace quillory::host {

// Writes 16 kHz mono 16-bit PCM into a new WAV file. The header's sizes are
// brought up to date after every write, so a file left by a killed process is
// readable as far as it got. Not thread-safe: one thread at a time.
class WavFileWriter {
public:
    static constexpr int sampleRate = 16'000;

    // Creates the file; it must not exist yet. Throws FileSystemException.
    explicit WavFileWriter(QString path);
    ~WavFileWriter();  // closes (the header is always current)
    WavFileWriter(const WavFileWriter &) = delete;
    WavFileWriter &operator=(const WavFileWriter &) = delete;

    // False when the write failed (the caller goes on without those samples).
    bool write(std::span<const qint16> samples);
    qint64 sampleCount() const { return m_dataBytes / qint64(sizeof(qint16)); }
    QString path() const { return m_path; }

private:
    bool updateSizes();

    QString m_path;
    int m_descriptor = -1;
    qint64 m_dataBytes = 0;
};

}  // namespace quillory::host
