#pragma once

#include <QString>

namespace quillory::host {

// The desktop's file manager.
class FileBrowser {
public:
    virtual ~FileBrowser() = default;

    // Shows the file or folder selected in its folder; never fails towards the caller.
    virtual void reveal(const QString &path) = 0;
};

}  // namespace quillory::host
