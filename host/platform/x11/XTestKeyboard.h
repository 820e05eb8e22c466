#pragma once

#include "platform/SyntheticKeyboard.h"
#include "platform/x11/X11Connection.h"

#include <optional>

namespace quillory::host {

// Posts keys through the XTest extension. A key is found by its keysym in the
// active layout group, so a paste chord's "v" is wherever the layout puts it
// (Dvorak, AZERTY), else in another group. A layout with none (Cyrillic or
// Greek alone) gets the keysym on a spare keycode, one no key of the layout
// uses; it stays there while this keyboard lives, since the target looks the
// key up when it reads the event, which may be well after it was posted.
class XTestKeyboard : public SyntheticKeyboard {
public:
    // An empty display name means $DISPLAY.
    explicit XTestKeyboard(const QString &displayName = QString());
    // Gives the spare keycode back, unless the layout changed since.
    ~XTestKeyboard() override;
    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;

    bool isAvailable() const override { return m_available; }
    bool postChord(const std::vector<quint32> &keysyms) override;

    // The keycode carrying `keysym` in the active group, else in any group; 0 when none.
    unsigned int keycodeFor(quint32 keysym);

private:
    struct BorrowedKey {
        unsigned int keycode;
        quint32 keysym;
    };

    // A spare keycode given `keysym`; 0 when every keycode is in use.
    unsigned int borrowKeycodeFor(quint32 keysym);
    void giveBackBorrowedKey();

    X11Connection m_connection;
    bool m_available = false;
    std::optional<BorrowedKey> m_borrowed;
};

}  // namespace quillory::host
