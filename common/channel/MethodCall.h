#pragma once

#include "channel/Value.h"

namespace quillory {

// One call on a method channel: a method name and its argument (null or a map).
struct MethodCall {
    QString method;
    Value arguments;

    // The argument when it is a map, otherwise nothing.
    const ValueMap *argumentMap() const { return arguments.toMap(); }
};

}  // namespace quillory
