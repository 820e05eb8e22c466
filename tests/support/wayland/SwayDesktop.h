#pragma once

#include "support/wayland/KeyboardClient.h"
#include "support/wayland/WaylandDesktop.h"

#include <memory>

namespace quillory::test {

// Headless sway (wlroots with its pixman renderer), xdg-desktop-portal-wlr
// (with the PipeWire daemon it needs),
// keys through zwp_virtual_keyboard_v1 (tools/WaylandKeyboard), screenshots by grim.
class SwayDesktop : public WaylandDesktop {
public:
    explicit SwayDesktop(const Options &options);
    ~SwayDesktop() override;

    QString name() const override { return QStringLiteral("sway"); }
    void pressKey(quint32 code) override;
    void releaseKey(quint32 code) override;
    QImage screenshot() override;

    // Runs `swaymsg` with `arguments` on this sway (a binding, a query); its
    // standard output, or empty with the test failed when it did not succeed.
    QByteArray swaymsg(const QStringList &arguments);

private:
    QProcess m_compositor;
    QProcess m_pipewire;
    std::unique_ptr<KeyboardClient> m_keyboard;
};

}  // namespace quillory::test
