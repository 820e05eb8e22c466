#pragma once

#include "history/HistoryEntry.h"

#include <QDialog>

namespace quillory {
class AppController;
}

namespace quillory::ui {

// Everything about one capture: when, how long, which style and model, the
// original transcription and the cleaned text; play and copy from here.
class EntryDetailsDialog : public QDialog {
    Q_OBJECT

public:
    EntryDetailsDialog(AppController &controller, HistoryEntry entry, QWidget *parent = nullptr);

    // The fields in order, as (label, value), for whoever reads them back.
    static QList<std::pair<QString, QString>> fields(const HistoryEntry &entry);

private:
    AppController &m_controller;
    HistoryEntry m_entry;
};

}  // namespace quillory::ui
