#include "desktop/PlatformSelection.h"

#include "platform/x11/X11Platform.h"

namespace quillory::host {

Platform selectPlatform() { return makeX11Platform(); }

}  // namespace quillory::host
