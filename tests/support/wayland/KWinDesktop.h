#pragma once

#include "support/wayland/KeyboardClient.h"
#include "support/wayland/WaylandDesktop.h"

#include <memory>

namespace quillory::test {

// `kwin_wayland --virtual` with xdg-desktop-portal-kde (and so the
// GlobalShortcuts portal, through KWin's own kglobalaccel); keys through KWin's
// fake input (tools/WaylandKeyboard, allowed by a desktop file); screenshots
// through KWin's ScreenShot2 D-Bus interface (this test program is allowed
// the same way).
class KWinDesktop : public WaylandDesktop {
public:
    explicit KWinDesktop(const Options &options);
    ~KWinDesktop() override;

    QString name() const override { return QStringLiteral("KWin"); }
    void pressKey(quint32 code) override;
    void releaseKey(quint32 code) override;
    QImage screenshot() override;

private:
    // Lets `program` use KWin's restricted Wayland and D-Bus interfaces, as
    // the desktop file of an installed program does (KWin reads them at its start).
    void trust(const QString &program);

    QProcess m_compositor;
    std::unique_ptr<KeyboardClient> m_keyboard;
};

}  // namespace quillory::test
