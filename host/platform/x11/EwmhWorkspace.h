#pragma once

#include "platform/Workspace.h"
#include "platform/x11/X11Connection.h"

namespace quillory::host {

// The front application on an X11 desktop whose window manager follows EWMH:
// the root window's _NET_ACTIVE_WINDOW, that window's _NET_WM_PID, WM_CLASS
// and title; activation by a _NET_ACTIVE_WINDOW request to the window manager.
class EwmhWorkspace : public Workspace {
public:
    // An empty display name means $DISPLAY.
    explicit EwmhWorkspace(const QString &displayName = QString());

    bool isAvailable() const override { return bool(m_connection); }
    std::optional<RunningApplication> frontmostApplication() override;
    bool isActive(const RunningApplication &application) override;
    bool isTerminated(const RunningApplication &application) override;
    void activate(const RunningApplication &application) override;
    std::optional<QPoint> windowPosition(const RunningApplication &application) override;

    // The application of one window, as far as the window still exists.
    std::optional<RunningApplication> applicationOf(quint64 window);

private:
    quint64 activeWindow();
    qint64 pidOf(quint64 window);

    X11Connection m_connection;
};

}  // namespace quillory::host
