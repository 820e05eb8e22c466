#pragma once

#include "platform/Platform.h"
#include "quillory/HostedModelFile.h"

namespace quillory::host {

// The platform of an X11 session on $DISPLAY: hot keys and key events through
// XInput2 and grabs, the front window through EWMH, paste keys and the
// accessibility answer through XTest, the keyboard's languages through XKB,
// the floating panels; with the backends any Linux session uses: PulseAudio,
// PocketSphinx, whisper.cpp's Parakeet, Qt's clipboard and clip player, the
// desktop's settings and its file manager. Without a display the X11 backends
// report themselves unavailable; nothing fails. The speech kit fetches
// `parakeetFile`.
Platform makeX11Platform(const HostedFile &parakeetFile);

}  // namespace quillory::host
