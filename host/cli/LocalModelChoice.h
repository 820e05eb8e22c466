#pragma once

#include "models/LocalModelDescriptor.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quillory::host {

// The model a command runs: an installed catalog model (`--model ID`) or any
// local file the user has (`--model-file PATH`, which stands outside the catalog).
struct LocalModelChoice {
    LocalModelDescriptor descriptor;
    QString path;
};

// Resolves `--model`/`--model-file`; `defaultModelId` applies when neither is
// given. A model that is not downloaded fails with the command that downloads it.
QCoro::Task<LocalModelChoice> chooseLocalModel(QString modelId, QString modelFile, QString defaultModelId);

}  // namespace quillory::host
