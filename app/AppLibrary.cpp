#include "quillory/App.h"

#include "controller/AppController.h"
#include "quillory/AppPaths.h"

#include <QLabel>

namespace quillory {

struct AppLibrary::Private {
    std::unique_ptr<AppController> controller;
};

AppLibrary::AppLibrary(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    d->controller = std::make_unique<AppController>(messenger, AppControllerOptions{
                                                                   .supportDirectory = AppPaths::supportDirectory(),
                                                                   .preferencesFile = AppPaths::preferencesFile(),
                                                                   .llamaServerPath = AppPaths::llamaServerProgram(),
                                                               });
}

AppLibrary::~AppLibrary() = default;

void AppLibrary::start() {
    // initialize() reports its own failure as the controller's initialization error.
    d->controller->initialize();
}

}  // namespace quillory

namespace quillory {

std::unique_ptr<QWidget> AppLibrary::createRootWidget() {
    // Placeholder until the window's screens exist.
    auto root = std::make_unique<QLabel>(QStringLiteral("Quillory"));
    root->setAlignment(Qt::AlignCenter);
    return root;
}

}  // namespace quillory
