#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace quillory::ui {

// Paints one style row: its colour tile, name, description and instructions,
// and on the right "Active" or "Use", "Edit", and (while hovered, for the
// user's own styles) the delete button. A click elsewhere on the row uses it.
class StyleRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Button { use, edit, remove };

    explicit StyleRowDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    static QRect buttonRect(const QRect &row, Button button);
    // Where the columns start: name, description, instructions, trailing controls.
    static QList<int> columns(int width);

Q_SIGNALS:
    void clicked(const QModelIndex &index, StyleRowDelegate::Button button);

private:
    QAbstractItemView *m_view;
};

}  // namespace quillory::ui
