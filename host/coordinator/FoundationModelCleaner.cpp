#include "coordinator/FoundationModelCleaner.h"

namespace quillory::host {

using namespace Qt::StringLiterals;

QString FoundationModelCleaner::availabilityDescription() const { return u"unsupportedOS"_s; }

QCoro::Task<CleanedTranscript> FoundationModelCleaner::clean(QString transcript, QString /*stylePrompt*/) const {
    co_return CleanedTranscript{
        .text = std::move(transcript),
        .usedModel = false,
        .note = u"Apple Foundation Models requires macOS 26 or later; the original transcript was kept."_s,
    };
}

}  // namespace quillory::host
