#pragma once

#include "coordinator/ApplicationShell.h"
#include "quillory/HostedModelFile.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QFileDialog;

namespace quillory {
class AppLibrary;
class BinaryMessenger;
}  // namespace quillory

namespace quillory::host {

// Creates the library on its end of the channel; by default the library with
// the user's folders and the compiled-in catalog.
using LibraryFactory = std::function<std::unique_ptr<AppLibrary>(BinaryMessenger *libraryMessenger)>;

// The desktop program: the library on its end of the native channel, the
// platform's backends, the coordinator, the main window and the tray item, and
// the way out through the termination handshake (the Quit command, the
// library's "quitApp", SIGTERM and SIGINT alike).
class DesktopProgram : public QObject, public ApplicationShell {
    Q_OBJECT
public:
    // `parakeetFile` is the Parakeet model the speech kit fetches (tests serve a tiny one).
    explicit DesktopProgram(const LibraryFactory &createLibrary = {},
                            const HostedFile &parakeetFile = parakeetModelFile());
    ~DesktopProgram() override;

    // Starts the library and shows the window where it is the way in.
    void start();

    void showMainWindow() override;
    void requestQuit() override;
    QCoro::Task<std::optional<QString>> chooseGgufModelFile() override;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

// `quillory` without a command: one program per user and data folder.
int runDesktopProgram(int argc, char *argv[], const LibraryFactory &createLibrary = {},
                      const HostedFile &parakeetFile = parakeetModelFile());

}  // namespace quillory::host
