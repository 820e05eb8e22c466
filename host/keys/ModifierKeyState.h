#pragma once

#include <QtGlobal>

#include <set>

namespace quillory::host {

// The modifier keys currently believed to be held down.
struct ModifierKeyState {
    std::set<quint32> pressedKeyCodes;

    bool contains(quint32 keyCode) const { return pressedKeyCodes.contains(keyCode); }
    bool containsOtherKey(quint32 than) const {
        return pressedKeyCodes.size() > (contains(than) ? 1u : 0u);
    }
};

}  // namespace quillory::host
