#include "SpeechKitOperations.h"

#include <QStorageInfo>

namespace quillory::host {

namespace {

QCoro::Task<std::optional<qint64>> freeBytesOnDisk(QString path) {
    const QStorageInfo volume(path);
    if (!volume.isValid() || !volume.isReady()) co_return std::nullopt;
    co_return volume.bytesAvailable();
}

QCoro::Task<> downloadWithKit(ParakeetSpeechKit *kit, QString directory, ModelHostOperations::ProgressCallback onProgress) {
    co_await kit->downloadModels(directory, std::move(onProgress));
}

QCoro::Task<bool> installedWithKit(ParakeetSpeechKit *kit, QString directory) {
    co_return kit->modelsExist(directory);
}

QCoro::Task<> cancelWithKit(ParakeetSpeechKit *kit) {
    kit->cancelDownload();
    co_return;
}

}  // namespace

ModelHostOperations speechKitOperations(ParakeetSpeechKit &kit) {
    ParakeetSpeechKit *speechKit = &kit;
    return {
        .availableStorage = [](QString path) { return freeBytesOnDisk(std::move(path)); },
        .downloadExternal = [speechKit](QString, QString directory, ModelHostOperations::ProgressCallback onProgress) {
            return downloadWithKit(speechKit, std::move(directory), std::move(onProgress));
        },
        .isExternalInstalled = [speechKit](QString, QString directory) {
            return installedWithKit(speechKit, std::move(directory));
        },
        .cancelExternalDownload = [speechKit](QString) { return cancelWithKit(speechKit); },
    };
}

}  // namespace quillory::host
