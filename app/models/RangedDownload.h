#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quillory {

// How long a download waits on a silent server before it gives up.
struct DownloadTimeouts {
    std::chrono::milliseconds connect{30'000};  // from sending a request to its response's status
    std::chrono::milliseconds idle{30'000};     // for the next piece of the body
};

// One GET of a file, optionally from a byte offset on: sends Range with the
// stored validator as If-Range, follows redirects itself (a reply that followed
// one can carry both responses' headers: two Content-Length values, two ETags),
// and hands the body over chunk by chunk with bounded buffering, so that a slow
// disk slows the socket instead of filling memory. A server that stays silent
// longer than the timeouts allow ends the transfer with a transport error. It
// knows nothing of models.
class RangedDownload {
public:
    explicit RangedDownload(DownloadTimeouts timeouts = {});
    ~RangedDownload();
    RangedDownload(const RangedDownload &) = delete;
    RangedDownload &operator=(const RangedDownload &) = delete;

    // Sends the request and completes once the final response's status is known.
    // Throws HttpException for a redirect loop or a redirect to an address that
    // is not http(s).
    QCoro::Task<> open(QUrl url, qint64 offset, std::optional<QString> validator);

    // 0 when no response arrived (see transportError()).
    int status() const;
    // The header's value; a null text when the response has none.
    QString header(const char *name) const;
    // The header's value on the first response of the redirect chain that sent
    // it: a hosting service announces a file's digest on its redirect, not on
    // the mirror's answer. A null text when none did.
    QString announcedHeader(const char *name) const;
    // Content-Length when the response declares one.
    std::optional<qint64> contentLength() const;
    // The transport's own failure text (refused, reset, aborted, timed out...), if any.
    std::optional<QString> transportError() const;

    // The next piece of the body, at most `maxBytes`; empty once the body ended.
    QCoro::Task<QByteArray> read(qint64 maxBytes);

    // Stops the transfer; a pending open() or read() completes.
    void abort();

private:
    // Aborts the reply unless it shows a sign of life within `limit`.
    void arm(std::chrono::milliseconds limit, QString text);

    DownloadTimeouts m_timeouts;
    std::unique_ptr<QNetworkAccessManager> m_client;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QString m_deadlineText;
    std::optional<QString> m_timedOut;
    QList<QNetworkReply::RawHeaderPair> m_redirectHeaders;  // of the responses that redirected, in order
};

}  // namespace quillory
