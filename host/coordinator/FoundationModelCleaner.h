#pragma once

#include "coordinator/CleanedTranscript.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillory::host {

// Cleanup with the operating system's on-device foundation model. Linux has
// none, so the cleaner reports the unsupported system and keeps every
// transcript as it is; it never pretends to clean and never fails.
class FoundationModelCleaner {
public:
    // "unsupportedOS"
    QString availabilityDescription() const;
    // The transcript untouched, with the note that says why.
    QCoro::Task<CleanedTranscript> clean(QString transcript, QString stylePrompt) const;
};

}  // namespace quillory::host
