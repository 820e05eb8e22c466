#pragma once

#include "platform/Clipboard.h"

namespace quillory::host {

// Qt's clipboard of the running GUI application; none in a command-line run.
class QtClipboard final : public Clipboard {
public:
    bool setText(const QString &text, Selection selection) override;
};

}  // namespace quillory::host
