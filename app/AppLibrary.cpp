#include "quillory/App.h"

#include "controller/AppController.h"
#include "ui/RootWidget.h"

namespace quillory {

struct AppLibrary::Private {
    std::unique_ptr<AppController> controller;
};

AppLibrary::AppLibrary(BinaryMessenger *messenger, QObject *parent)
    : AppLibrary(messenger, AppControllerOptions::forUser(), parent) {}

AppLibrary::AppLibrary(BinaryMessenger *messenger, const AppControllerOptions &options, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    d->controller = std::make_unique<AppController>(messenger, options);
}

AppLibrary::~AppLibrary() = default;

void AppLibrary::start() {
    // initialize() reports its own failure as the controller's initialization error.
    d->controller->initialize();
}

}  // namespace quillory

namespace quillory {

std::unique_ptr<QWidget> AppLibrary::createRootWidget() {
    return std::make_unique<ui::RootWidget>(*d->controller);
}

}  // namespace quillory
