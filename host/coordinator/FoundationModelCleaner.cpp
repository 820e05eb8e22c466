#include "coordinator/FoundationModelCleaner.h"

namespace quillory::host {

using namespace Qt::StringLiterals;

QString FoundationModelCleaner::availabilityDescription() const { return u"unsupportedOS"_s; }

QCoro::Task<CleanedTranscript> FoundationModelCleaner::clean(QString transcript, QString /*stylePrompt*/) const {
    co_return CleanedTranscript{
        .text = std::move(transcript),
        .usedModel = false,
        .note = u"There is no system language model on Linux; the original transcript was kept."_s,
    };
}

}  // namespace quillory::host
