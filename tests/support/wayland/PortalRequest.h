#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quillory::test {

// One request to the desktop portal. It listens for the Response of the
// request's object before the call that makes it, as the portal asks of its
// callers (the answer may come before the call returns), and waits for it.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    struct Response {
        uint code = 2;  // 0 success, 1 cancelled by the user, 2 ended otherwise
        QVariantMap results;
    };

    explicit PortalRequest(const QDBusConnection &bus);

    // The "handle_token" to pass in the call's options.
    QString handleToken() const { return m_token; }
    // Runs the event loop until the Response arrives; nothing after `timeoutMs`.
    std::optional<Response> wait(int timeoutMs = 20'000);

private Q_SLOTS:
    void respond(uint code, const QVariantMap &results);

private:
    QDBusConnection m_bus;
    QString m_token;
    std::optional<Response> m_response;
};

}  // namespace quillory::test
