#pragma once

namespace quillory::host {

// The desktop's own settings pages that Quillory can send the user to.
class SettingsPages {
public:
    enum class Page { Sound, Keyboard };

    virtual ~SettingsPages() = default;
    // Opens the page if the desktop has one; otherwise nothing happens.
    virtual void open(Page page) = 0;
};

}  // namespace quillory::host
