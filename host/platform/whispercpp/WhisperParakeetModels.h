#pragma once

#include "platform/ParakeetSpeechKit.h"

#include <QString>

struct parakeet_context;

namespace quillory::host {

// A Parakeet model file loaded by whisper.cpp (its weights, without a decoder
// state). Loading reads the whole file: call the constructor off the main thread.
class WhisperParakeetModels final : public ParakeetModelSet {
public:
    // Throws StateError when whisper.cpp cannot load the file (partial, corrupt, another kind of model).
    explicit WhisperParakeetModels(const QString &modelFile);
    ~WhisperParakeetModels() override;
    WhisperParakeetModels(const WhisperParakeetModels &) = delete;
    WhisperParakeetModels &operator=(const WhisperParakeetModels &) = delete;

    parakeet_context *context() const { return m_context; }

private:
    parakeet_context *m_context = nullptr;
};

}  // namespace quillory::host
