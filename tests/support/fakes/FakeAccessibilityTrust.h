#pragma once

#include "platform/AccessibilityTrust.h"

namespace quillory::host {

class FakeAccessibilityTrust : public AccessibilityTrust {
public:
    bool trusted = true;
    bool isTrusted() override { return trusted; }
};

}  // namespace quillory::host
