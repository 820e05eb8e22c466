/*
 * Subscribes to the Response signal of a portal request whose object path it works out beforehand
 * from the connection's name and a random token, then waits until the slot has stored the answer.
 */
#include "PortalRequest.h"

#include "support/Await.h"

#include <QUuid>

namespace quillory::test {

using namespace Qt::StringLiterals;

PortalRequest::PortalRequest(const QDBusConnection &bus)
    : m_bus(bus), m_token(u"quillory_test_"_s + QUuid::createUuid().toString(QUuid::Id128)) {
    // The path holds the unique bus name without its colon and with underscores for dots: ":1.42"
    // becomes "1_42".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    m_bus.connect(u"org.freedesktop.portal.Desktop"_s, u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(sender, m_token),
                  u"org.freedesktop.portal.Request"_s, u"Response"_s, this, SLOT(respond(uint, QVariantMap)));
}

std::optional<PortalRequest::Response> PortalRequest::wait(int timeoutMs) {
    waitUntil([this] { return m_response.has_value(); }, timeoutMs);
    return m_response;
}

void PortalRequest::respond(uint code, const QVariantMap &results) { m_response = Response{code, results}; }

}  // namespace quillory::test
