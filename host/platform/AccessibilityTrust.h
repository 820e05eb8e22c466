#pragma once

namespace quillory::host {

// Whether Quillory may post synthetic key events into other applications.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;
    virtual bool isTrusted() = 0;
};

}  // namespace quillory::host
