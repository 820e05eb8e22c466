#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillory::host {

// A Parakeet model set loaded into memory, ready to be handed to a recognizer.
class ParakeetModelSet {
public:
    virtual ~ParakeetModelSet() = default;
};

// Transcribes recorded files with one loaded model set.
class ParakeetRecognizer {
public:
    virtual ~ParakeetRecognizer() = default;
    // Takes the model set; throws when it cannot be made ready.
    virtual QCoro::Task<> loadModels(std::shared_ptr<ParakeetModelSet> models) = 0;
    // Ready to transcribe.
    virtual bool isAvailable() const = 0;
    // The text of one audio file, decoded from a fresh decoder state. `language`
    // is an ISO 639-1 code the kit knows, or nothing to let the model tell.
    virtual QCoro::Task<QString> transcribe(QString audioPath, std::optional<QString> language) = 0;
    // Releases the models and every resource; the recognizer is unavailable afterwards.
    virtual void cleanUp() = 0;
};

// The on-device speech kit that fetches and runs the Parakeet TDT 0.6B v3
// model. Downloads, loading and inference run off the calling thread.
class ParakeetSpeechKit {
public:
    using ProgressHandler = std::function<void(double fraction)>;

    virtual ~ParakeetSpeechKit() = default;
    // Fetches a complete model set into the directory (resuming, never forcing a
    // new download of a complete one) and returns the directory it is in.
    virtual QCoro::Task<QString> downloadModels(QString directory, ProgressHandler onProgress) = 0;
    // Stops a running download; its downloadModels fails.
    virtual void cancelDownload() = 0;
    // A complete, verified model set is in the directory.
    virtual bool modelsExist(const QString &directory) const = 0;
    virtual QCoro::Task<std::shared_ptr<ParakeetModelSet>> loadModels(QString directory) = 0;
    virtual std::unique_ptr<ParakeetRecognizer> createRecognizer() = 0;
};

}  // namespace quillory::host
