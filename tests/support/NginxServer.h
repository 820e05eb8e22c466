#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quillory::test {

// A real nginx serving `root()` on 127.0.0.1 with its own Range, ETag and
// If-Range handling. Paths under /slow/ are served at 2 MB/s; paths under
// /redirect/ answer 302 to the same path without the prefix, and paths under
// /announced/<digest>/ do the same while announcing "<digest>" in X-Linked-Etag,
// as the model-hosting service announces a file's SHA-256. Every request is
// logged as "<request line> <status> <range> <if-range> <bytes sent>".
class NginxServer {
public:
    // `rateLimit` (nginx syntax, "150m") slows every response down.
    explicit NginxServer(const QString &rateLimit = QString());
    ~NginxServer();
    NginxServer(const NginxServer &) = delete;
    NginxServer &operator=(const NginxServer &) = delete;

    QString root() const { return m_directory.filePath(QStringLiteral("root")); }
    // http://127.0.0.1:<port>
    QString endpoint() const;
    QStringList requestLog() const;

private:
    QTemporaryDir m_directory;
    QProcess m_process;
    quint16 m_port = 0;
};

}  // namespace quillory::test
