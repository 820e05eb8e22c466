#pragma once

#include "channel/Errors.h"

namespace quillory {

// A speech engine's own failure, shown as the engine words it ("Model load failed.").
class EngineError : public Exception {
public:
    explicit EngineError(const QString &message) : Exception(message) {}
};

}  // namespace quillory
