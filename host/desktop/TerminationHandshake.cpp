/*
 * Runs the prepare callback once and emits ready() once, after its answer or the time-out, both of
 * which end in finish().
 */
#include "desktop/TerminationHandshake.h"

#include <QPointer>

namespace quillory::host {

TerminationHandshake::TerminationHandshake(Prepare prepare, std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent), m_prepare(std::move(prepare)) {
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeout);
    connect(&m_timeout, &QTimer::timeout, this, &TerminationHandshake::finish);
}

bool TerminationHandshake::requestTermination() {
    if (m_ready) return true;
    if (m_inProgress) return false;
    if (!m_prepare) return true;
    m_inProgress = true;
    m_timeout.start();
    // The state is set before this call because the callback may answer at once; ready() is then
    // emitted before this method returns false. The QPointer turns an answer that comes after
    // destruction into a no-op.
    m_prepare([self = QPointer(this)] {
        if (self) self->finish();
    });
    return false;
}

void TerminationHandshake::finish() {
    if (!m_inProgress || m_ready) return;
    m_timeout.stop();
    m_ready = true;
    Q_EMIT ready();
}

}  // namespace quillory::host
