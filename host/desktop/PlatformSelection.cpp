/*
 * Builds the X11 backends for every session and passes the model file on.
 */
#include "desktop/PlatformSelection.h"

#include "platform/x11/X11Platform.h"

namespace quillory::host {

Platform selectPlatform(const HostedFile &parakeetFile) { return makeX11Platform(parakeetFile); }

}  // namespace quillory::host
