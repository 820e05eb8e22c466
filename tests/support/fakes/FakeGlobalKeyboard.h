#pragma once

#include "keys/GlobalKeyboard.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace quillory::host {

// A keyboard whose grabs and events a test scripts: combinations in `taken`
// are refused, `held` lists the grabs in force, `grabLog` every grab asked for.
class FakeGlobalKeyboard : public GlobalKeyboard {
    Q_OBJECT
public:
    struct Registration {
        quint32 identifier;
        quint32 keyCode;
        quint32 modifiers;
        friend bool operator==(const Registration &, const Registration &) = default;
    };

    bool available = true;
    std::set<std::pair<quint32, quint32>> taken;  // (key code, modifiers)
    std::vector<Registration> held;
    std::vector<Registration> grabLog;

    bool isAvailable() const override { return available; }

    std::unique_ptr<HotKeyGrab> grab(quint32 identifier, quint32 keyCode, quint32 modifiers) override {
        const Registration registration{identifier, keyCode, modifiers};
        grabLog.push_back(registration);
        if (!available || taken.contains({keyCode, modifiers})) return nullptr;
        held.push_back(registration);
        return std::make_unique<Grab>(this, registration);
    }

    void press(quint32 identifier) { Q_EMIT hotKey(identifier, true); }
    void modifierChange(quint16 keyCode, quint64 heldFlags) {
        Q_EMIT keyEvent(KeyboardEvent{KeyboardEvent::Kind::modifierChanged, KeyEvent{keyCode, heldFlags, {}}, false});
    }
    void keyDown(quint16 keyCode, quint64 heldFlags) {
        Q_EMIT keyEvent(KeyboardEvent{KeyboardEvent::Kind::keyDown, KeyEvent{keyCode, heldFlags, {}}, false});
    }

private:
    class Grab : public HotKeyGrab {
    public:
        Grab(FakeGlobalKeyboard *keyboard, Registration registration)
            : m_keyboard(keyboard), m_registration(registration) {}
        ~Grab() override {
            auto &held = m_keyboard->held;
            held.erase(std::find(held.begin(), held.end(), m_registration));
        }

    private:
        FakeGlobalKeyboard *m_keyboard;
        Registration m_registration;
    };
};

}  // namespace quillory::host
