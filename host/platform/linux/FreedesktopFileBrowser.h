#pragma once

#include "platform/FileBrowser.h"

namespace quillory::host {

// The file manager through the freedesktop.org FileManager1 D-Bus interface;
// without one on the session bus, the containing folder opens instead.
class FreedesktopFileBrowser : public FileBrowser {
public:
    void reveal(const QString &path) override;
};

}  // namespace quillory::host
