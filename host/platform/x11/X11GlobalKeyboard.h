#pragma once

#include "keys/GlobalKeyboard.h"
#include "platform/x11/X11Connection.h"

#include <QSocketNotifier>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace quillory::host {

// Hot keys and system-wide key events on an X11 display, on a connection of
// its own read on the main loop. A hot key is a passive grab of its key on the
// root window, once for each state of Caps Lock and Num Lock so that it works
// whichever of them is on; the server refusing a grab (BadAccess) means another
// client holds the combination. Key events are XInput2 raw events, which every
// client sees even while another client's grab is active; while one of our own
// grabs is active the server sends them to us as core events instead. Grabs are renewed after a keyboard mapping change, since
// Num Lock may have moved to another modifier.
class X11GlobalKeyboard : public GlobalKeyboard {
    Q_OBJECT
public:
    // An empty display name means $DISPLAY.
    explicit X11GlobalKeyboard(const QString &displayName = QString(), QObject *parent = nullptr);
    ~X11GlobalKeyboard() override;

    bool isAvailable() const override { return m_available; }
    std::unique_ptr<HotKeyGrab> grab(quint32 identifier, quint32 keyCode, quint32 modifiers) override;

private:
    class Grab;
    struct Combination {
        unsigned int keycode;
        unsigned int mask;
        auto operator<=>(const Combination &) const = default;
    };

    bool grabCombination(Combination combination);  // false when refused
    void ungrabCombination(Combination combination);
    void release(Grab *grab);
    std::vector<unsigned int> lockMaskCombinations() const;
    void readEvents();
    void handleEvent(void *event);
    void handleRawKey(unsigned int keycode, bool isPress);
    // A key event for `keycode` with the modifier flags of the keys held now.
    void emitKeyEvent(unsigned int keycode, bool isRepeat);
    void refreshMapping();
    QString charactersOf(unsigned int keycode) const;

    X11Connection m_connection;
    bool m_available = false;
    int m_xinputOpcode = 0;
    unsigned int m_numLockMask = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QMetaObject::Connection m_drainBeforeSleep;

    std::vector<Grab *> m_grabs;              // in registration order
    std::map<unsigned int, std::vector<quint32>> m_pressedHotKeys;  // keycode -> identifiers reported pressed
    std::set<unsigned int> m_heldKeycodes;    // from raw events
    // The key whose press started an active grab: until it is released, the
    // server sends every key event to us as a core event instead of a raw one.
    std::optional<unsigned int> m_activeGrabKeycode;
};

}  // namespace quillory::host
