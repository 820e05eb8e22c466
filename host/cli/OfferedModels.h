#pragma once

#include "models/LocalModelDescriptor.h"

namespace quillory::host {

// Whether the command line offers a catalog model: Core ML accelerators do
// nothing on Linux, so they are neither listed, completed nor fetched.
bool isOfferedModel(const LocalModelDescriptor &descriptor);

}  // namespace quillory::host
