#include "TerminalPasteChords.h"

#include <X11/keysym.h>

#include <algorithm>

namespace quillory::host::TerminalPasteChords {

using namespace Qt::StringLiterals;

const std::vector<Terminal> &terminals() {
    static const std::vector<Terminal> table{
        // Ctrl+Shift+V pastes the clipboard
        {u"gnome-terminal"_s, PasteChord::controlShiftV},
        {u"gnome-terminal-server"_s, PasteChord::controlShiftV},
        {u"kgx"_s, PasteChord::controlShiftV},  // GNOME Console
        {u"org.gnome.Console"_s, PasteChord::controlShiftV},
        {u"konsole"_s, PasteChord::controlShiftV},
        {u"xfce4-terminal"_s, PasteChord::controlShiftV},
        {u"mate-terminal"_s, PasteChord::controlShiftV},
        {u"lxterminal"_s, PasteChord::controlShiftV},
        {u"qterminal"_s, PasteChord::controlShiftV},
        {u"tilix"_s, PasteChord::controlShiftV},
        {u"terminator"_s, PasteChord::controlShiftV},
        {u"guake"_s, PasteChord::controlShiftV},
        {u"tilda"_s, PasteChord::controlShiftV},
        {u"sakura"_s, PasteChord::controlShiftV},
        {u"terminology"_s, PasteChord::controlShiftV},
        {u"io.elementary.terminal"_s, PasteChord::controlShiftV},
        {u"deepin-terminal"_s, PasteChord::controlShiftV},
        {u"kitty"_s, PasteChord::controlShiftV},
        {u"alacritty"_s, PasteChord::controlShiftV},
        {u"org.wezfurlong.wezterm"_s, PasteChord::controlShiftV},
        {u"wezterm"_s, PasteChord::controlShiftV},
        {u"foot"_s, PasteChord::controlShiftV},
        {u"footclient"_s, PasteChord::controlShiftV},
        {u"cool-retro-term"_s, PasteChord::controlShiftV},
        // No Ctrl+Shift+V by default: Shift+Insert pastes PRIMARY
        {u"xterm"_s, PasteChord::shiftInsertPrimary},
        {u"uxterm"_s, PasteChord::shiftInsertPrimary},
        {u"urxvt"_s, PasteChord::shiftInsertPrimary},
        {u"rxvt"_s, PasteChord::shiftInsertPrimary},
        {u"st"_s, PasteChord::shiftInsertPrimary},
        {u"st-256color"_s, PasteChord::shiftInsertPrimary},
        {u"stterm"_s, PasteChord::shiftInsertPrimary},
        {u"eterm"_s, PasteChord::shiftInsertPrimary},
        {u"aterm"_s, PasteChord::shiftInsertPrimary},
        {u"mlterm"_s, PasteChord::shiftInsertPrimary},
    };
    return table;
}

PasteChord chordFor(const RunningApplication &application) {
    const auto &table = terminals();
    const auto matches = [&](const Terminal &terminal) {
        return terminal.windowClass.compare(application.instanceName, Qt::CaseInsensitive) == 0 ||
               terminal.windowClass.compare(application.windowClass, Qt::CaseInsensitive) == 0;
    };
    const auto it = std::find_if(table.begin(), table.end(), matches);
    return it == table.end() ? PasteChord::controlV : it->chord;
}

bool isTerminal(const RunningApplication &application) { return chordFor(application) != PasteChord::controlV; }

std::vector<quint32> keysymsOf(PasteChord chord) {
    switch (chord) {
    case PasteChord::controlShiftV:
        return {XK_Control_L, XK_Shift_L, XK_v};
    case PasteChord::shiftInsertPrimary:
        return {XK_Shift_L, XK_Insert};
    case PasteChord::controlV:
        break;
    }
    return {XK_Control_L, XK_v};
}

}  // namespace quillory::host::TerminalPasteChords
