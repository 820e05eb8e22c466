#include "Sha256File.h"

#include "channel/Errors.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <memory>

namespace quillory {

using namespace Qt::StringLiterals;

namespace {
struct DigestFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

// Hashing runs on pooled threads that may still be winding down when the process
// exits; OpenSSL's per-thread state is released as soon as the hash is done.
struct ThreadStateRelease {
    ~ThreadStateRelease() { OPENSSL_thread_stop(); }
};
}  // namespace

// OpenSSL rather than QCryptographicHash: it uses the processor's SHA
// instructions, which makes verifying a gigabyte model several times faster.
QString sha256OfFile(const QString &path) {
    const ThreadStateRelease release;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw FileSystemException(u"Cannot open file"_s, path, errno);
    }
    const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw StateError(u"SHA-256 is not available"_s);
    }
    QByteArray block(4 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0) throw FileSystemException(u"Cannot read file"_s, path, errno);
        if (read == 0) break;
        EVP_DigestUpdate(context.get(), block.constData(), size_t(read));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

}  // namespace quillory
