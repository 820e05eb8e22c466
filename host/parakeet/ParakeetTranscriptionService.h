#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quillory::host {

// The program's owner of the Parakeet speech model: downloads it into the
// directory the library names, keeps one loaded instance, transcribes recorded
// files and unloads on request. Operations run one at a time. Failures are
// thrown; `what()` is the text the user sees.
class ParakeetTranscriptionService {
public:
    // Receives the download's progress as a fraction 0–1; may be called from any thread.
    using ProgressHandler = std::function<void(double fraction)>;

    virtual ~ParakeetTranscriptionService() = default;

    // True when a complete, verified model is present in the directory.
    virtual QCoro::Task<bool> isInstalled(QString directory) = 0;
    // Downloads the model into the directory (resuming a partial one) and loads it.
    virtual QCoro::Task<> downloadAndPreload(QString directory, ProgressHandler onProgress) = 0;
    // Stops a running download; its pending downloadAndPreload then fails.
    virtual void cancelDownload() = 0;
    // Loads the model from the directory unless it is already loaded from there.
    virtual QCoro::Task<> preload(QString directory) = 0;
    // The transcript of one recorded file; empty for a recording under 0.3 s.
    virtual QCoro::Task<QString> transcribe(QString modelPath, QString audioPath, QString languageCode) = 0;
    // Releases the loaded model; never fails.
    virtual QCoro::Task<> unload() = 0;
};

}  // namespace quillory::host
