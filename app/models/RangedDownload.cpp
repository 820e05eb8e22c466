#include "RangedDownload.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcorosignal.h>

namespace quillory {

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

int statusOf(const QNetworkReply *reply) {
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

}  // namespace

RangedDownload::RangedDownload() : m_client(std::make_unique<QNetworkAccessManager>()) {}

RangedDownload::~RangedDownload() { abort(); }

QCoro::Task<> RangedDownload::open(QUrl url, qint64 offset, std::optional<QString> validator) {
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
        while (m_reply && !m_reply->isFinished()
               && !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            co_await nextActivity(m_reply);
        }
        if (!m_reply) co_return;
        const int status = statusOf(m_reply);
        const QUrl location = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status < 300 || status >= 400 || location.isEmpty() || redirects == kMaxRedirects) co_return;
        m_reply->abort();
        m_reply->deleteLater();
        request.setUrl(request.url().resolved(location));
    }
}

int RangedDownload::status() const { return statusOf(m_reply); }

QString RangedDownload::header(const char *name) const {
    if (!m_reply) return {};
    const QByteArray value = m_reply->rawHeader(name);
    return value.isNull() ? QString() : QString::fromLatin1(value);
}

std::optional<qint64> RangedDownload::contentLength() const {
    if (!m_reply) return std::nullopt;
    const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!declared.isValid()) return std::nullopt;
    const qint64 length = declared.toLongLong();
    return length == -1 ? std::nullopt : std::optional(length);
}

std::optional<QString> RangedDownload::transportError() const {
    if (!m_reply || m_reply->error() == QNetworkReply::NoError) return std::nullopt;
    return m_reply->errorString();
}

QCoro::Task<QByteArray> RangedDownload::read(qint64 maxBytes) {
    while (m_reply && m_reply->bytesAvailable() == 0 && !m_reply->isFinished()) co_await nextActivity(m_reply);
    if (!m_reply) co_return QByteArray();
    co_return m_reply->read(maxBytes);
}

void RangedDownload::abort() {
    if (m_reply) m_reply->abort();
}

}  // namespace quillory

#include "RangedDownload.moc"
