#include "RangedDownload.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "channel/Errors.h"

#include <qcoro/qcorosignal.h>

namespace quillory {

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxRedirects = 10;
constexpr qint64 kReadBufferBytes = 4 * 1024 * 1024;

// Fires on any sign of life from a reply: headers, body bytes or the end.
class ReplyActivity : public QObject {
    Q_OBJECT
public:
    explicit ReplyActivity(QNetworkReply *reply) {
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyActivity::happened);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyActivity::happened);
        connect(reply, &QNetworkReply::finished, this, &ReplyActivity::happened);
    }
Q_SIGNALS:
    void happened();
};

QCoro::Task<> nextActivity(QPointer<QNetworkReply> reply) {
    if (!reply || reply->isFinished()) co_return;
    ReplyActivity activity(reply);
    co_await qCoro(&activity, &ReplyActivity::happened);
}

QString seconds(std::chrono::milliseconds duration) {
    return QString::number(double(duration.count()) / 1000.0) + u" s"_s;
}

int statusOf(const QNetworkReply *reply) {
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

}  // namespace

RangedDownload::RangedDownload(DownloadTimeouts timeouts)
    : m_timeouts(timeouts), m_client(std::make_unique<QNetworkAccessManager>()) {
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, &m_deadline, [this] {
        m_timedOut = m_deadlineText;
        if (m_reply) m_reply->abort();
    });
}

void RangedDownload::arm(std::chrono::milliseconds limit, QString text) {
    m_deadlineText = std::move(text);
    m_deadline.start(limit);
}

RangedDownload::~RangedDownload() { abort(); }

QCoro::Task<> RangedDownload::open(QUrl url, qint64 offset, std::optional<QString> validator) {
    m_redirectHeaders.clear();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("accept-encoding", "identity");
    if (offset > 0) {
        request.setRawHeader("range", "bytes=" + QByteArray::number(offset) + "-");
        if (validator && !validator->isEmpty()) request.setRawHeader("if-range", validator->toLatin1());
    }
    for (int redirects = 0;; ++redirects) {
        QNetworkReply *reply = m_client->get(request);
        reply->setReadBufferSize(kReadBufferBytes);
        m_reply = reply;
        arm(m_timeouts.connect, u"The server did not answer within "_s + seconds(m_timeouts.connect)
                                    + u"; run the download again to resume it."_s);
        while (m_reply && !m_reply->isFinished()
               && !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            co_await nextActivity(m_reply);
        }
        m_deadline.stop();
        if (!m_reply) co_return;
        const int status = statusOf(m_reply);
        const QUrl location = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status < 300 || status >= 400 || location.isEmpty()) co_return;
        if (redirects == kMaxRedirects) {
            throw HttpException(u"The server redirected more than "_s + QString::number(kMaxRedirects)
                                    + u" times (a redirect loop)."_s,
                                url.toString());
        }
        const QUrl target = request.url().resolved(location);
        if (target.scheme() != u"http" && target.scheme() != u"https") {
            throw HttpException(u"The server redirected to an address that cannot be downloaded: "_s
                                    + target.toString() + u"."_s,
                                url.toString());
        }
        m_redirectHeaders.append(m_reply->rawHeaderPairs());
        m_reply->abort();
        m_reply->deleteLater();
        request.setUrl(target);
    }
}

int RangedDownload::status() const { return statusOf(m_reply); }

QString RangedDownload::header(const char *name) const {
    if (!m_reply) return {};
    const QByteArray value = m_reply->rawHeader(name);
    return value.isNull() ? QString() : QString::fromLatin1(value);
}

QString RangedDownload::announcedHeader(const char *name) const {
    const QByteArray wanted = QByteArray(name).toLower();
    for (const QNetworkReply::RawHeaderPair &pair : m_redirectHeaders) {
        if (pair.first.toLower() == wanted) return QString::fromLatin1(pair.second);
    }
    return header(name);
}

std::optional<qint64> RangedDownload::contentLength() const {
    if (!m_reply) return std::nullopt;
    const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!declared.isValid()) return std::nullopt;
    const qint64 length = declared.toLongLong();
    return length == -1 ? std::nullopt : std::optional(length);
}

std::optional<QString> RangedDownload::transportError() const {
    if (m_timedOut) return m_timedOut;
    if (!m_reply || m_reply->error() == QNetworkReply::NoError) return std::nullopt;
    return m_reply->errorString();
}

QCoro::Task<QByteArray> RangedDownload::read(qint64 maxBytes) {
    if (m_reply && m_reply->bytesAvailable() == 0 && !m_reply->isFinished()) {
        arm(m_timeouts.idle, u"The server sent no data for "_s + seconds(m_timeouts.idle)
                                 + u"; run the download again to resume it."_s);
        while (m_reply && m_reply->bytesAvailable() == 0 && !m_reply->isFinished()) co_await nextActivity(m_reply);
        m_deadline.stop();
    }
    if (!m_reply) co_return QByteArray();
    // Taking everything at once lets the reply hand over its buffer instead of copying it.
    if (m_reply->bytesAvailable() <= maxBytes) co_return m_reply->readAll();
    co_return m_reply->read(maxBytes);
}

void RangedDownload::abort() {
    m_deadline.stop();
    if (m_reply) m_reply->abort();
}

}  // namespace quillory

#include "RangedDownload.moc"
