#include "desktop/DesktopProgram.h"
#include "cli/CommandLine.h"

int main(int argc, char *argv[]) {
    // Without a command, the desktop program: tray, window, dictation.
    if (argc == 1) return quillory::host::runDesktopProgram(argc, argv);
    return quillory::host::runCommandLine(argc, argv);
}
