#pragma once

#include "models/ModelHostOperations.h"
#include "platform/ParakeetSpeechKit.h"

namespace quillory::host {

// The model store's operations for the Parakeet model, answered by the speech
// kit directly (the desktop program answers them over the channel), and free
// space from the volume. The kit must outlive the operations.
ModelHostOperations speechKitOperations(ParakeetSpeechKit &kit);

}  // namespace quillory::host
