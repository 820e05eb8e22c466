#pragma once

#include "platform/SyntheticKeyboard.h"
#include "platform/x11/X11Connection.h"

namespace quillory::host {

// Posts keys through the XTest extension. A key is found by its keysym in the
// active layout group, so a paste chord's "v" is wherever the layout puts it
// (Dvorak, AZERTY), not at a fixed position.
class XTestKeyboard : public SyntheticKeyboard {
public:
    // An empty display name means $DISPLAY.
    explicit XTestKeyboard(const QString &displayName = QString());

    bool isAvailable() const override { return m_available; }
    bool postChord(const std::vector<quint32> &keysyms) override;

    // The keycode carrying `keysym` in the active group, else in any group; 0 when none.
    unsigned int keycodeFor(quint32 keysym);

private:
    X11Connection m_connection;
    bool m_available = false;
};

}  // namespace quillory::host
