#include "app/UnavailableParakeetTranscriptionService.h"

#include "channel/Errors.h"

namespace quillory::host {

namespace {

class RuntimeUnavailable : public Exception {
public:
    RuntimeUnavailable() : Exception(QStringLiteral("The Parakeet transcription runtime is unavailable.")) {}
};

[[noreturn]] void unavailable() { throw RuntimeUnavailable(); }

}  // namespace

QCoro::Task<bool> UnavailableParakeetTranscriptionService::isInstalled(QString) {
    unavailable();
    co_return false;
}

QCoro::Task<> UnavailableParakeetTranscriptionService::downloadAndPreload(QString, ProgressHandler) {
    unavailable();
    co_return;
}

QCoro::Task<> UnavailableParakeetTranscriptionService::preload(QString) {
    unavailable();
    co_return;
}

QCoro::Task<QString> UnavailableParakeetTranscriptionService::transcribe(QString, QString, QString) {
    unavailable();
    co_return QString();
}

QCoro::Task<> UnavailableParakeetTranscriptionService::unload() { co_return; }

}  // namespace quillory::host
