/*
 * Filters catalog models by purpose, keeping all but the transcription accelerators.
 */
#include "cli/OfferedModels.h"

namespace quillory::host {

bool isOfferedModel(const LocalModelDescriptor &descriptor) {
    return descriptor.purpose != ModelPurpose::transcriptionAcceleration;
}

}  // namespace quillory::host
