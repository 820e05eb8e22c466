#pragma once

#include <QtGlobal>

#include <vector>

namespace quillory::host {

// Key presses posted as if typed, to whichever window has the focus.
class SyntheticKeyboard {
public:
    virtual ~SyntheticKeyboard() = default;

    // Whether keys can be posted at all (what "trusted for accessibility" means here).
    virtual bool isAvailable() const = 0;
    // Presses the keys carrying these X keysyms in order and releases them in
    // reverse, each found in the active keyboard layout; false when a key cannot
    // be found or nothing could be posted.
    virtual bool postChord(const std::vector<quint32> &keysyms) = 0;
};

}  // namespace quillory::host
