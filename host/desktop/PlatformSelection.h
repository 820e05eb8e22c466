#pragma once

#include "platform/Platform.h"

namespace quillory::host {

// The one place that picks the platform backends for the session the program
// runs in. Every session gets the X11 set today (under Wayland it reaches
// Xwayland's windows only); a session type with a set of its own is told
// apart here.
Platform selectPlatform();

}  // namespace quillory::host
