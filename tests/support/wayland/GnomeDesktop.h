#pragma once

#include "support/wayland/MutterRemoteDesktop.h"
#include "support/wayland/WaylandDesktop.h"

#include <memory>

namespace quillory::test {

// `gnome-shell --headless --virtual-monitor` with a private system bus of its
// own beside the session bus, and xdg-desktop-portal-gnome; keys through
// mutter's RemoteDesktop D-Bus API; screenshots through the Screenshot portal.
// It hides the overview that GNOME Shell opens at the start, so that the
// windows a test opens get the keys.
class GnomeDesktop : public WaylandDesktop {
public:
    explicit GnomeDesktop(const Options &options);
    ~GnomeDesktop() override;

    QString name() const override { return QStringLiteral("GNOME Shell"); }
    void pressKey(quint32 code) override;
    void releaseKey(quint32 code) override;
    QImage screenshot() override;

    // Answers the "Remote desktop" dialog that GNOME's RemoteDesktop portal
    // shows on Start, as its user would: switches "Allow remote interaction"
    // on and presses Share (or presses Cancel). Call it once the dialog is
    // shown (it takes the keyboard focus).
    void answerRemoteDesktopDialog(bool allow);

private:
    std::unique_ptr<PrivateBus> m_systemBus;
    QProcess m_compositor;
    std::unique_ptr<MutterRemoteDesktop> m_keyboard;
};

}  // namespace quillory::test
