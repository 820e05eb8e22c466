#pragma once

#include "platform/SettingsPages.h"

namespace quillory::host {

// The settings program of the running desktop (GNOME, KDE Plasma, Xfce, …),
// started detached at the sound or keyboard page; nothing when none is installed.
class DesktopSettingsPages : public SettingsPages {
public:
    void open(Page page) override;
};

}  // namespace quillory::host
