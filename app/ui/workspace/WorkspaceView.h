#pragma once

#include "controller/AppSection.h"

#include <QMap>
#include <QWidget>

class QStackedWidget;

namespace quillory {
class AppController;
}

namespace quillory::ui {

class Sidebar;

// After the onboarding: the sidebar and the page of the current section. Pages
// are made when first shown and kept, so that the search field keeps its text.
class WorkspaceView : public QWidget {
    Q_OBJECT

public:
    explicit WorkspaceView(AppController &controller, QWidget *parent = nullptr);

    Sidebar *sidebar() const { return m_sidebar; }
    QWidget *page(AppSection section) const { return m_pages.value(section); }
    QWidget *currentPage() const;

private:
    void update();

    AppController &m_controller;
    Sidebar *m_sidebar;
    QStackedWidget *m_stack;
    QMap<AppSection, QWidget *> m_pages;
};

}  // namespace quillory::ui
