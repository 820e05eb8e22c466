#pragma once

#include "platform/Workspace.h"

#include <QString>

#include <vector>

namespace quillory::host {

// How an application wants text pasted from the keyboard. Terminal emulators
// keep Ctrl+V for the terminal itself; most paste the clipboard with
// Ctrl+Shift+V, and the xterm family pastes the PRIMARY selection with
// Shift+Insert.
enum class PasteChord {
    controlV,
    controlShiftV,
    shiftInsertPrimary,
};

namespace TerminalPasteChords {

struct Terminal {
    QString windowClass;  // matched, ignoring case, against WM_CLASS's instance or class
    PasteChord chord;
};

// The known terminals; add a row for a terminal that pastes differently.
const std::vector<Terminal> &terminals();
// The chord for the application's window: its terminal's, else Ctrl+V.
PasteChord chordFor(const RunningApplication &application);
// Whether the application's window is one of the known terminals.
bool isTerminal(const RunningApplication &application);
// The X keysyms to press, in order.
std::vector<quint32> keysymsOf(PasteChord chord);

}  // namespace TerminalPasteChords

}  // namespace quillory::host
