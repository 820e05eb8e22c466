// The desktop program `quillory` as it is, except for its model catalog: the
// entries named in QUILLORY_TEST_MODEL_FILES ("id=path;id=path") take the size
// and digest of those files, so that a test installs a tiny model by copying
// it where the real one belongs, or serves it from a local mirror. A Parakeet
// file named there is also the size the program's speech kit downloads.
#include "desktop/DesktopProgram.h"
#include "controller/AppController.h"
#include "quillory/App.h"
#include "support/ModelFixtures.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QHash<QString, QString> fileOfModel;
    for (const QString &pair : qEnvironmentVariable("QUILLORY_TEST_MODEL_FILES").split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals > 0) fileOfModel.insert(pair.left(equals), pair.mid(equals + 1));
    }
    quillory::HostedFile parakeet = quillory::parakeetModelFile();
    if (const QString file = fileOfModel.value(parakeet.modelId); !file.isEmpty()) {
        parakeet.sizeBytes = QFileInfo(file).size();
    }
    const auto createLibrary = [fileOfModel](quillory::BinaryMessenger *messenger) {
        quillory::AppControllerOptions options = quillory::AppControllerOptions::forUser();
        options.catalog = quillory::test::catalogWithFiles(fileOfModel);
        return std::make_unique<quillory::AppLibrary>(messenger, options);
    };
    return quillory::host::runDesktopProgram(argc, argv, createLibrary, parakeet);
}
