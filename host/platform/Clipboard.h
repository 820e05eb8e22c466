#pragma once

#include <QString>

namespace quillory::host {

// The desktop's clipboard and primary selection, which this program serves to
// whichever application pastes.
class Clipboard {
public:
    enum class Selection { clipboard, primary };

    virtual ~Clipboard() = default;

    // Puts the text there; false when there is no clipboard, or another client
    // took it back at once.
    virtual bool setText(const QString &text, Selection selection) = 0;
};

}  // namespace quillory::host
