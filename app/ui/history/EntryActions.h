#pragma once

#include "history/HistoryEntry.h"

class QWidget;

namespace quillory {
class AppController;
}

namespace quillory::ui {

// What a card and the details dialog do with one capture.
// Plays its audio; when the file is gone, says so in a dialog over `parent`.
void playEntryAudio(AppController &controller, const HistoryEntry &entry, QWidget *parent);
// Copies the text a card shows (final text, else the raw transcript).
void copyEntryText(const HistoryEntry &entry);
// Asks, then deletes the capture and its audio.
void confirmDeleteEntry(AppController &controller, const HistoryEntry &entry, QWidget *parent);
// Asks, then deletes every capture and all retained audio.
void confirmClearHistory(AppController &controller, QWidget *parent);

}  // namespace quillory::ui
