#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quillory::ui {

// The top of a workspace page: a small label, a title, a subtitle, and the
// page's controls on the right.
class PageHeader : public QWidget {
    Q_OBJECT

public:
    PageHeader(const QString &label, const QString &title, QWidget *parent = nullptr);

    void setSubtitle(const QString &subtitle);
    QLabel *subtitle() const { return m_subtitle; }
    // Appends a control on the right.
    void addControl(QWidget *control);

private:
    QLabel *m_subtitle;
    QHBoxLayout *m_controls;
};

}  // namespace quillory::ui
