#pragma once

#include "styles/CleanupStyle.h"

#include <QWidget>

#include <optional>

class QListView;
class QPushButton;

namespace quillory {
class AppController;
}

namespace quillory::ui {

class StyleListModel;
class StyleRowDelegate;

// The cleanup styles: which one is active, and using, creating, editing,
// resetting and deleting them.
class StylesPage : public QWidget {
    Q_OBJECT

public:
    explicit StylesPage(AppController &controller, QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    StyleListModel *model() const { return m_model; }
    QPushButton *newStyleButton() const { return m_new; }
    // Opens the editor; a style it returns is saved, and made active when new.
    void showStyleDialog(std::optional<CleanupStyle> style);

private:
    void update();

    AppController &m_controller;
    QPushButton *m_new;
    QListView *m_list;
    StyleListModel *m_model;
    StyleRowDelegate *m_delegate;
};

}  // namespace quillory::ui
