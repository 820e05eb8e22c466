/*
 * Opens X connections and routes Xlib's process-wide error callback to the traps now alive. Traps
 * form a stack through innermostTrap, so they must end in reverse order of creation; the pointer
 * has no lock, which ties them to one thread.
 */
#include "X11Connection.h"

#include <X11/Xlib.h>

namespace quillory::host {

namespace {

X11ErrorTrap *innermostTrap = nullptr;

int recordError(Display *display, XErrorEvent *event) {
    for (X11ErrorTrap *trap = innermostTrap; trap; trap = trap->outer()) {
        if (trap->display() == display) {
            trap->record(event->error_code);
            return 0;
        }
    }
    // Another display's error: whoever handled errors before us decides.
    X11ErrorTrap *outermost = innermostTrap;
    while (outermost && outermost->outer()) outermost = outermost->outer();
    // An inner trap's previous handler is recordError itself, so only the outermost trap knows the
    // foreign one; calling the inner one would recurse without end.
    const auto previous = outermost ? reinterpret_cast<XErrorHandler>(outermost->previousHandler()) : nullptr;
    return previous ? previous(display, event) : 0;
}

}  // namespace

X11Connection::X11Connection(const QString &displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    m_display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
}

X11Connection::~X11Connection() {
    if (m_display) XCloseDisplay(m_display);
}

X11ErrorTrap::X11ErrorTrap(Display *display)
    : m_display(display),
      m_outer(innermostTrap),
      m_previousHandler(reinterpret_cast<void (*)()>(XSetErrorHandler(recordError))) {
    innermostTrap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    // Late errors must arrive while this trap is still installed.
    XSync(m_display, False);
    innermostTrap = m_outer;
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previousHandler));
}

int X11ErrorTrap::sync() {
    XSync(m_display, False);
    const int error = m_firstError;
    m_firstError = 0;
    return error;
}

}  // namespace quillory::host
