#pragma once

#include "platform/SettingsPages.h"

#include <vector>

namespace quillory::host {

// Remembers the pages asked for.
class FakeSettingsPages : public SettingsPages {
public:
    std::vector<Page> opened;
    void open(Page page) override { opened.push_back(page); }
};

}  // namespace quillory::host
