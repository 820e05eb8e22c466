#pragma once

#include "platform/SyntheticKeyboard.h"

#include <vector>

namespace quillory::host {

// Records the chords it is asked to post instead of posting them.
class FakeSyntheticKeyboard : public SyntheticKeyboard {
public:
    bool available = true;
    std::vector<std::vector<quint32>> chords;

    bool isAvailable() const override { return available; }
    bool postChord(const std::vector<quint32> &keysyms) override {
        if (!available) return false;
        chords.push_back(keysyms);
        return true;
    }
};

}  // namespace quillory::host
