#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillory::host {

// What the coordinator asks of the application around it: its window, its
// end, and the one file dialog the library needs.
class ApplicationShell {
public:
    virtual ~ApplicationShell() = default;

    virtual void showMainWindow() = 0;
    // Asks the application to quit, through the termination handshake.
    virtual void requestQuit() = 0;
    // The GGUF file the user picked, or nothing when the dialog was dismissed.
    virtual QCoro::Task<std::optional<QString>> chooseGgufModelFile() = 0;
};

}  // namespace quillory::host
