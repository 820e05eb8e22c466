#pragma once

#include "channel/CaptureKind.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace quillory {
class AppController;
}

namespace quillory::ui {

class CaptureButton;
class CaptureStatusBanner;
class HistoryCardDelegate;
class HistoryListModel;
class PageHeader;

// "Voice archive" (every capture, `kind` absent) or "Audio notes" (notes only):
// header with capture buttons, the capture banner, search, and the cards
// grouped by day, or the empty state.
class HistoryPage : public QWidget {
    Q_OBJECT

public:
    HistoryPage(AppController &controller, std::optional<CaptureKind> kind, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    HistoryListModel *model() const { return m_model; }
    HistoryCardDelegate *delegate() const { return m_delegate; }
    PageHeader *header() const { return m_header; }
    QLabel *countChip() const { return m_count; }
    QWidget *emptyState() const { return m_empty; }

private:
    void update();
    QWidget *buildEmptyState();
    void openDetails(const QModelIndex &index);

    AppController &m_controller;
    std::optional<CaptureKind> m_kind;
    PageHeader *m_header;
    QList<CaptureButton *> m_captureButtons;
    CaptureStatusBanner *m_banner;
    QLineEdit *m_search;
    QLabel *m_count;
    QLabel *m_audioChip;
    QStackedWidget *m_body;
    QListView *m_list;
    HistoryListModel *m_model;
    HistoryCardDelegate *m_delegate;
    QWidget *m_empty;
    QLabel *m_emptyText;
    CaptureButton *m_emptyButton;
    // What the list shows now, to leave it alone when neither changed.
    std::optional<std::pair<quint64, QString>> m_shown;
    // The history the header's totals were counted on: counting words is a pass over every entry.
    std::optional<quint64> m_countedGeneration;
};

}  // namespace quillory::ui
