#pragma once

#include "channel/NativeProtocol.h"

#include <QString>

namespace quillory::host {

// The capture settings the library pushes with "configure", as the program
// holds them between captures.
struct CaptureConfiguration {
    QString styleId = protocol::id::defaultStyle;
    QString styleName = QStringLiteral("Clear");
    // The instructions for the foundation-model cleaner.
    QString prompt;
    bool requireOnDeviceSpeech = true;
    bool automaticallyPaste = true;
    QString cleanupModelId = protocol::id::systemCleanupModel;
    QString cleanupModelName = QStringLiteral("the system language model");  // until the library names its model
    QString transcriptionModelId = protocol::id::systemSpeechModel;
    QString transcriptionLanguage = QStringLiteral("en");

    // Takes each setting the arguments carry; the others stay. The shortcuts
    // are not settings of a capture: the hot-key manager holds them.
    void apply(const protocol::ConfigureArguments &arguments);
};

}  // namespace quillory::host
