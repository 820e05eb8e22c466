#pragma once

// The library as the program sees it. The program reaches the library through
// this header and the native channel only; everything else in app/ is private.

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace quillory {

class BinaryMessenger;
struct AppControllerOptions;

// The running library: created on the library's end of the native channel, it
// loads the user's history, settings and models and answers the program's
// calls. Destroying it ends the library (the program first asks it to
// "prepareForTermination" over the channel).
class AppLibrary : public QObject {
    Q_OBJECT

public:
    explicit AppLibrary(BinaryMessenger *messenger, QObject *parent = nullptr);
    // The same with the controller's options spelled out (its folders, its
    // catalog): for programs built on the library's internals, such as tests.
    AppLibrary(BinaryMessenger *messenger, const AppControllerOptions &options, QObject *parent = nullptr);
    ~AppLibrary() override;

    // Starts loading; the library answers the program's calls meanwhile.
    void start();

    // The library's user interface: the root widget the program's main window
    // shows. The caller owns it; it must not outlive the library.
    std::unique_ptr<QWidget> createRootWidget();

    struct Private;

private:
    std::unique_ptr<Private> d;
};

}  // namespace quillory
