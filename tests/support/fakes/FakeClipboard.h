#pragma once

#include "platform/Clipboard.h"

namespace quillory::host {

// Keeps what was put on the clipboard and on the primary selection.
class FakeClipboard : public Clipboard {
public:
    bool available = true;
    QString text;
    QString primary;

    bool setText(const QString &value, Selection selection) override {
        if (!available) return false;
        (selection == Selection::primary ? primary : text) = value;
        return true;
    }
};

}  // namespace quillory::host
