#pragma once

#include <QtGlobal>

namespace quillory::host {

// A press or release reported by the hot-key manager to its listener.
struct HotKeyAction {
    enum Identifier : quint32 {
        dictation = 1,
        note = 2,
        escapeWhileRecording = 3,
        chooseOriginal = 11,  // key "1" while the version overlay is up
        chooseCleaned = 12,   // key "2" while the version overlay is up
        escapeWhileChoosing = 13,
    };

    quint32 identifier = 0;
    bool isPressed = false;
    // A release because another key went down while a modifier-only shortcut
    // was held: the user was typing a chord (Ctrl+Home), not dictating.
    bool isChord = false;

    friend bool operator==(const HotKeyAction &, const HotKeyAction &) = default;
};

}  // namespace quillory::host
