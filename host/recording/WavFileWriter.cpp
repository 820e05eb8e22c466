#include "recording/WavFileWriter.h"

#include "channel/Errors.h"
#include "quillory/PrivateFiles.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace quillory::host {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 headerBytes = 44;
constexpr int riffSizeOffset = 4;
constexpr int dataSizeOffset = 40;

template <typename T>
void put(std::array<char, headerBytes> &header, int offset, T value) {
    qToLittleEndian(value, header.data() + offset);
}

std::array<char, headerBytes> header() {
    std::array<char, headerBytes> bytes{};
    std::memcpy(bytes.data(), "RIFF", 4);
    std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    put<quint32>(bytes, 16, 16);                                   // fmt chunk size
    put<quint16>(bytes, 20, 1);                                    // PCM
    put<quint16>(bytes, 22, 1);                                    // mono
    put<quint32>(bytes, 24, WavFileWriter::sampleRate);            // frames per second
    put<quint32>(bytes, 28, WavFileWriter::sampleRate * 2);        // bytes per second
    put<quint16>(bytes, 32, 2);                                    // bytes per frame
    put<quint16>(bytes, 34, 16);                                   // bits per sample
    std::memcpy(bytes.data() + 36, "data", 4);
    put<quint32>(bytes, riffSizeOffset, headerBytes - 8);
    return bytes;
}

bool writeAll(int descriptor, const char *data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool putAt(int descriptor, off_t offset, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    return ::pwrite(descriptor, bytes, sizeof bytes, offset) == ssize_t(sizeof bytes);
}

}  // namespace

WavFileWriter::WavFileWriter(QString path) : m_path(std::move(path)) {
    const QByteArray encoded = QFile::encodeName(m_path);
    m_descriptor = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, PrivateFiles::fileMode);
    if (m_descriptor < 0) throw FileSystemException(u"Cannot create file"_s, m_path, errno);
    const auto bytes = header();
    if (!writeAll(m_descriptor, bytes.data(), headerBytes)) {
        const int error = errno;
        ::close(m_descriptor);
        ::unlink(encoded.constData());
        throw FileSystemException(u"Cannot write file"_s, m_path, error);
    }
}

WavFileWriter::~WavFileWriter() { ::close(m_descriptor); }

bool WavFileWriter::write(std::span<const qint16> samples) {
    if (samples.empty()) return true;
    const auto bytes = qint64(samples.size_bytes());
    const char *data = reinterpret_cast<const char *>(samples.data());
    std::vector<qint16> little;
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
        little.resize(samples.size());
        qToLittleEndian<qint16>(samples.data(), qsizetype(samples.size()), little.data());
        data = reinterpret_cast<const char *>(little.data());
    }
    if (!writeAll(m_descriptor, data, bytes)) {
        // Drop a partly written buffer so that the samples stay aligned with the header.
        const off_t end = off_t(headerBytes + m_dataBytes);
        if (::ftruncate(m_descriptor, end) == 0) ::lseek(m_descriptor, end, SEEK_SET);
        return false;
    }
    m_dataBytes += bytes;
    return updateSizes();
}

bool WavFileWriter::updateSizes() {
    return putAt(m_descriptor, dataSizeOffset, quint32(m_dataBytes)) &&
           putAt(m_descriptor, riffSizeOffset, quint32(headerBytes - 8 + m_dataBytes));
}

}  // namespace quillory::host
