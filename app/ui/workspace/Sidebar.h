#pragma once

#include "controller/AppSection.h"

#include <QFrame>
#include <QMap>

class QLabel;
class QPushButton;

namespace quillory {
class AppController;
}

namespace quillory::ui {

// The workspace's navigation: one item per section, the current one
// highlighted, and the number of notes the current search finds.
class Sidebar : public QFrame {
    Q_OBJECT

public:
    explicit Sidebar(AppController &controller, QWidget *parent = nullptr);

    QPushButton *item(AppSection section) const { return m_items.value(section); }
    QLabel *notesCount() const { return m_notesCount; }

private:
    void update();

    AppController &m_controller;
    QMap<AppSection, QPushButton *> m_items;
    QLabel *m_notesCount;
};

}  // namespace quillory::ui
