/*
 * Answers questions about desktop windows by reading X properties and sends activation requests to
 * the window manager. frontmostApplication takes the active window's id from the root window and
 * passes it to applicationOf, which gathers pid, class and title. Windows belong to other clients
 * and can vanish between two requests, so the window queries run under an X11ErrorTrap and turn an
 * X error into an empty result. Zero stands for an unknown window or pid throughout.
 */
#include "EwmhWorkspace.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <QByteArrayList>

#include <memory>

namespace quillory::host {

namespace {

struct XFreeDeleter {
    void operator()(void *data) const {
        if (data) XFree(data);
    }
};

// One property of a window as raw items, or nothing when it is missing, of
// another type or the window is gone.
struct Property {
    std::unique_ptr<unsigned char, XFreeDeleter> data;
    unsigned long items = 0;
    int format = 0;
};

// The property must have exactly the given type. On success it holds at least one item, so callers
// may read the first without a further check of the count.
std::optional<Property> readProperty(Display *display, Window window, const char *name, Atom type) {
    X11ErrorTrap trap(display);
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, bytesAfter = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units, so 1 << 20 allows up to 4 MiB. The first False leaves
    // an unknown atom to be created, the second keeps the property on the window.
    const int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False, type,
                                          &actualType, &format, &items, &bytesAfter, &data);
    // Ownership is taken before the checks so that the early return frees the buffer too.
    Property property{std::unique_ptr<unsigned char, XFreeDeleter>(data), items, format};
    if (trap.sync() != Success || status != Success || actualType != type || items == 0) return std::nullopt;
    return property;
}

}  // namespace

EwmhWorkspace::EwmhWorkspace(const QString &displayName) : m_connection(displayName) {}

quint64 EwmhWorkspace::activeWindow() {
    Display *display = m_connection.display();
    if (!display) return 0;
    const auto property = readProperty(display, XDefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!property || property->format != 32) return 0;
    // Xlib delivers format 32 items as an array of C longs, which are 8 bytes on 64-bit Linux, so
    // reading them as a 32-bit type would not match the buffer's layout.
    return *reinterpret_cast<const unsigned long *>(property->data.get());
}

// Needs an open display; both callers reach it only after they have made sure of one. Gives 0 when
// the window does not state its pid.
qint64 EwmhWorkspace::pidOf(quint64 window) {
    const auto property = readProperty(m_connection.display(), Window(window), "_NET_WM_PID", XA_CARDINAL);
    if (!property || property->format != 32) return 0;
    return qint64(*reinterpret_cast<const unsigned long *>(property->data.get()));
}

std::optional<RunningApplication> EwmhWorkspace::applicationOf(quint64 window) {
    Display *display = m_connection.display();
    if (!display || window == 0) return std::nullopt;
    RunningApplication application;
    application.window = window;
    {
        X11ErrorTrap trap(display);
        XWindowAttributes attributes;
        const Status status = XGetWindowAttributes(display, Window(window), &attributes);
        // Only a window that is gone ends the lookup. Properties missing later just leave their
        // fields at the defaults.
        if (trap.sync() != Success || status == 0) return std::nullopt;
    }
    application.pid = pidOf(window);
    if (const auto wmClass = readProperty(display, Window(window), "WM_CLASS", XA_STRING)) {
        // "instance\0class\0"
        const QByteArray bytes(reinterpret_cast<const char *>(wmClass->data.get()), qsizetype(wmClass->items));
        // The 10 bytes of "term\0Term\0" split into "term", "Term" and an empty part. value()
        // gives an empty array for an absent part, so a malformed property does no harm here.
        const QList<QByteArray> parts = bytes.split('\0');
        application.instanceName = QString::fromLocal8Bit(parts.value(0));
        application.windowClass = QString::fromLocal8Bit(parts.value(1));
    }
    // The UTF-8 title is preferred; WM_NAME of type STRING is Latin-1 and serves only as the
    // fallback.
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    if (const auto title = readProperty(display, Window(window), "_NET_WM_NAME", utf8String)) {
        application.title = QString::fromUtf8(reinterpret_cast<const char *>(title->data.get()), qsizetype(title->items));
    } else if (const auto name = readProperty(display, Window(window), "WM_NAME", XA_STRING)) {
        application.title = QString::fromLatin1(reinterpret_cast<const char *>(name->data.get()), qsizetype(name->items));
    }
    return application;
}

std::optional<RunningApplication> EwmhWorkspace::frontmostApplication() { return applicationOf(activeWindow()); }

bool EwmhWorkspace::isActive(const RunningApplication &application) {
    const quint64 active = activeWindow();
    if (active == 0) return false;
    if (active == application.window) return true;
    // Another window of the same process counts as active too. Pid 0 is excluded, or two windows
    // without a known pid would match each other.
    return application.pid != 0 && pidOf(active) == application.pid;
}

// Tests the window, not the process: an application whose recorded window was closed counts as
// terminated, and so does any when there is no display.
bool EwmhWorkspace::isTerminated(const RunningApplication &application) {
    Display *display = m_connection.display();
    if (!display) return true;
    X11ErrorTrap trap(display);
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(display, Window(application.window), &attributes);
    return trap.sync() != Success || status == 0;
}

void EwmhWorkspace::activate(const RunningApplication &application) {
    Display *display = m_connection.display();
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(application.window);
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // the request comes from a pager-like tool: window managers honour it
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    X11ErrorTrap trap(display);
    // The event goes to the root window with the substructure masks because that is where the
    // window manager listens for such requests.
    XSendEvent(display, XDefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Pushes the request out and discards any error; whether the window manager acted on it is not
    // reported.
    trap.sync();
}

std::optional<QPoint> EwmhWorkspace::windowPosition(const RunningApplication &application) {
    Display *display = m_connection.display();
    if (!display || application.window == 0) return std::nullopt;
    X11ErrorTrap trap(display);
    int x = 0, y = 0;
    Window child = None;
    // Maps the window's own origin (0, 0) to root coordinates. The call gives False when the two
    // windows are on different screens.
    const Bool translated = XTranslateCoordinates(display, Window(application.window), XDefaultRootWindow(display), 0,
                                                  0, &x, &y, &child);
    if (trap.sync() != Success || !translated) return std::nullopt;
    return QPoint(x, y);
}

}  // namespace quillory::host
