#pragma once

#include <QString>

#include <memory>

struct _XDisplay;

namespace quillory::host {

// One Xlib connection to an X display, closed with its owner.
class X11Connection {
public:
    // An empty name means $DISPLAY. `display()` is null when the display cannot be opened.
    explicit X11Connection(const QString &displayName);
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    _XDisplay *display() const { return m_display; }
    explicit operator bool() const { return m_display != nullptr; }

private:
    _XDisplay *m_display = nullptr;
};

// Collects the X errors of one display while it lives, instead of Xlib's
// default handler ending the program. Requests made inside its scope are
// checked by `sync()`; errors on other displays go to the handler it replaced.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(_XDisplay *display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap &) = delete;
    X11ErrorTrap &operator=(const X11ErrorTrap &) = delete;

    // Waits until the server has handled every request so far; the first error
    // code seen since the last call, or 0 (Success).
    int sync();

    // For the installed handler.
    void record(int errorCode) {
        if (m_firstError == 0) m_firstError = errorCode;
    }
    _XDisplay *display() const { return m_display; }
    X11ErrorTrap *outer() const { return m_outer; }
    void (*previousHandler() const)() { return m_previousHandler; }

private:
    _XDisplay *m_display;
    int m_firstError = 0;
    X11ErrorTrap *m_outer;
    void (*m_previousHandler)();  // Xlib's handler type, stored opaquely
};

}  // namespace quillory::host
