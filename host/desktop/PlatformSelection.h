#pragma once

#include "platform/Platform.h"
#include "quillory/HostedModelFile.h"

namespace quillory::host {

// The one place that picks the platform backends for the session the program
// runs in. Every session gets the X11 set today (under Wayland it reaches
// Xwayland's windows only); a session type with a set of its own is told
// apart here. `parakeetFile` is the Parakeet model the speech kit fetches (tests
// serve a tiny one).
Platform selectPlatform(const HostedFile &parakeetFile);

}  // namespace quillory::host
