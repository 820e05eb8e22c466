#include "NginxServer.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace quillory::test {

using namespace Qt::StringLiterals;

NginxServer::NginxServer(const QString &rateLimit) {
    QDir().mkpath(root());
    {
        QTcpServer probe;  // a free port for nginx
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    const QString base = m_directory.path();
    const QString config = uR"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 64; }
http {
    log_format ranges escape=none '$request $status "$http_range" "$http_if_range" $body_bytes_sent';
    access_log %1/access.log ranges;
    client_body_temp_path %1/body;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    sendfile on;
    server {
        listen 127.0.0.1:%2;
        root %1/root;
        %3
        location /slow/ { limit_rate 2m; }
        location /redirect/ { rewrite ^/redirect/(.*)$ /$1 redirect; }
        location ~ ^/announced/(?<digest>[^/]+)/(?<rest>.*)$ {
            add_header X-Linked-Etag "\"$digest\"" always;
            return 302 /$rest$is_args$args;
        }
    }
}
)"_s.arg(base)
                               .arg(m_port)
                               .arg(rateLimit.isEmpty() ? QString() : u"limit_rate "_s + rateLimit + u';');
    QFile file(base + u"/nginx.conf"_s);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write nginx.conf";
        return;
    }
    file.write(config.toUtf8());
    file.close();

    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(u"/usr/sbin/nginx"_s, {u"-c"_s, base + u"/nginx.conf"_s, u"-p"_s, base});
    if (!m_process.waitForStarted(10'000)) {
        ADD_FAILURE() << "nginx could not be started (install the nginx-light package): "
                      << m_process.errorString().toStdString();
        return;
    }
    for (int attempt = 0; attempt < 200; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(100)) return;
        QThread::msleep(20);
    }
    ADD_FAILURE() << "nginx did not start listening on port " << m_port;
}

NginxServer::~NginxServer() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5'000)) m_process.kill();
}

QString NginxServer::endpoint() const {
    return u"http://127.0.0.1:"_s + QString::number(m_port);
}

QStringList NginxServer::requestLog() const {
    QFile log(m_directory.filePath(u"access.log"_s));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace quillory::test
