#pragma once

#include <QStringList>

namespace quillory::host {

// The language codes of the keyboard input source in use ("en-US", "zh-TW",
// "de"), primary first; empty when nothing is known.
class InputSourceLanguages {
public:
    virtual ~InputSourceLanguages() = default;
    virtual QStringList currentInputSourceLanguages() = 0;
};

}  // namespace quillory::host
