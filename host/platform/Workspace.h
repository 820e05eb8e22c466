#pragma once

#include <QPoint>
#include <QString>

#include <optional>

namespace quillory::host {

// An application as the desktop knows it: the window that was in front and
// the process behind it.
struct RunningApplication {
    quint64 window = 0;
    qint64 pid = 0;         // 0 when the window does not tell
    QString windowClass;    // the class part of WM_CLASS ("XTerm")
    QString instanceName;   // the instance part of WM_CLASS ("xterm")
    QString title;

    friend bool operator==(const RunningApplication &, const RunningApplication &) = default;
};

// Which application is in front, and bringing one to the front.
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual bool isAvailable() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // In front: its window, or another window of its process, is the active one.
    virtual bool isActive(const RunningApplication &application) = 0;
    // Its window is gone.
    virtual bool isTerminated(const RunningApplication &application) = 0;
    // Asks the desktop to bring the application's window to the front; it may
    // take a moment, or not happen at all.
    virtual void activate(const RunningApplication &application) = 0;
    // The top-left corner of its window on the desktop, in physical pixels;
    // nothing when the window is gone.
    virtual std::optional<QPoint> windowPosition(const RunningApplication &application) = 0;
};

}  // namespace quillory::host
