#pragma once

#include <QProcess>
#include <QString>

namespace quillory::test {

// A private X server (Xvfb) for one test; it fails the test loudly when Xvfb
// is not installed.
class XvfbServer {
public:
    // The screen's size in pixels, "800x600" unless told.
    explicit XvfbServer(const QString &screen = QStringLiteral("800x600"));
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // ":N", or empty when the server did not start.
    QString displayName() const { return m_displayName; }

private:
    QProcess m_server;
    QString m_displayName;
};

}  // namespace quillory::test
