#pragma once

#include "channel/Errors.h"

namespace quillory {

// "The model download was cancelled."
class DownloadJobCancelled : public Exception {
public:
    DownloadJobCancelled();
};

}  // namespace quillory
