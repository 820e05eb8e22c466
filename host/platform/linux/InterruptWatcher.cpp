#include "InterruptWatcher.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quillory::host {

namespace {
// The write end of the pipe; a signal handler may touch nothing else.
volatile std::sig_atomic_t interruptPipe = -1;

void onInterrupt(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(interruptPipe, &byte, 1);
}
}  // namespace

InterruptWatcher::InterruptWatcher(QObject *parent) : InterruptWatcher({SIGINT}, parent) {}

InterruptWatcher::InterruptWatcher(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent), m_signals(signalNumbers) {
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    interruptPipe = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (::read(m_pipe[0], &byte, 1) > 0) {
        }
        Q_EMIT interrupted();
    });
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int number : m_signals) ::sigaction(number, &action, nullptr);
}

InterruptWatcher::~InterruptWatcher() {
    for (const int number : m_signals) ::signal(number, SIG_DFL);
    interruptPipe = -1;
    m_notifier.reset();
    for (int fd : m_pipe) {
        if (fd >= 0) ::close(fd);
    }
}

}  // namespace quillory::host
