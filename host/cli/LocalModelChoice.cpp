#include "LocalModelChoice.h"

#include "channel/Errors.h"
#include "cli/SpeechKitOperations.h"
#include "models/ModelManager.h"
#include "platform/whispercpp/WhisperParakeetSpeechKit.h"
#include "quillory/AppPaths.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace quillory::host {

QCoro::Task<LocalModelChoice> chooseLocalModel(QString modelId, QString modelFile, QString defaultModelId) {
    if (!modelId.isEmpty() && !modelFile.isEmpty()) {
        throw ArgumentError(u"--model and --model-file exclude each other."_s);
    }
    if (!modelFile.isEmpty()) {
        const QFileInfo file(modelFile);
        if (!file.isFile()) throw ArgumentError(u"No model file at "_s + modelFile);
        co_return LocalModelChoice{
            .descriptor = {.modelId = file.completeBaseName(), .displayName = file.fileName()},
            .path = file.absoluteFilePath(),
        };
    }
    if (modelId.isEmpty()) modelId = defaultModelId;
    WhisperParakeetSpeechKit speechKit;  // tells whether the Parakeet model is there
    ModelManager models(AppPaths::supportDirectory(), localModelCatalog(), speechKitOperations(speechKit));
    co_await models.initialize();
    const LocalModelDescriptor *descriptor = models.descriptor(modelId);
    if (!descriptor) throw ArgumentError(u"no model is called \""_s + modelId + u"\"; see `quillory models list`."_s);
    if (models.model(modelId).state != ModelInstallState::downloaded) {
        throw StateError(descriptor->displayName + u" is not downloaded. Run `quillory models download "_s + modelId
                         + u"`."_s);
    }
    LocalModelChoice choice{.descriptor = *descriptor};
    choice.path = co_await models.installedPath(modelId);
    co_return choice;
}

}  // namespace quillory::host
