#include "ui/styles/StyleRowDelegate.h"

#include "ui/Theme.h"
#include "ui/styles/StyleListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

constexpr int kHeight = 78;
constexpr int kTile = 36;
constexpr int kTrailing = 200;

// At most `lines` lines of `text` in `rect`, the last one cut with an ellipsis.
void drawClamped(QPainter *painter, const QRect &rect, const QString &text, int lines) {
    const QFontMetrics metrics = painter->fontMetrics();
    QString rest = text.simplified();
    int y = rect.top();
    for (int line = 0; line < lines && !rest.isEmpty(); ++line) {
        QString piece = rest;
        if (line == lines - 1 || metrics.horizontalAdvance(rest) <= rect.width()) {
            piece = metrics.elidedText(rest, Qt::ElideRight, rect.width());
            rest.clear();
        } else {
            int cut = int(rest.size());
            while (cut > 0 && metrics.horizontalAdvance(rest.left(cut)) > rect.width()) {
                const int blank = int(rest.lastIndexOf(u' ', cut - 1));
                cut = blank > 0 ? blank : cut - 1;
            }
            piece = rest.left(cut);
            rest = rest.mid(cut).trimmed();
        }
        painter->drawText(QRect(rect.left(), y, rect.width(), metrics.lineSpacing()), Qt::AlignLeft, piece);
        y += metrics.lineSpacing();
    }
}

}  // namespace

StyleRowDelegate::StyleRowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

QList<int> StyleRowDelegate::columns(int width) {
    const int name = 16 + kTile + 14;
    const int rest = std::max(200, width - name - 190 - kTrailing);
    const int description = name + 190;
    const int prompt = description + rest * 2 / 5;
    return {name, description, prompt, description + rest};
}

QRect StyleRowDelegate::buttonRect(const QRect &row, Button button) {
    const int top = row.center().y() - 16;
    switch (button) {
    case Button::use: return {row.right() - kTrailing + 4, top, 76, 32};
    case Button::edit: return {row.right() - kTrailing + 84, top, 60, 32};
    case Button::remove: return {row.right() - 48, top, 32, 32};
    }
    return {};
}

QSize StyleRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    return {m_view->viewport()->width(), kHeight};
}

void StyleRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const QColor colour = index.data(StyleListModel::ColourRole).value<QColor>();
    const bool selected = index.data(StyleListModel::SelectedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool focused = option.state & QStyle::State_HasFocus;
    if (selected || hovered) {
        QColor background = selected ? colour : QColor(0xFFF1F0ECu);
        if (selected) background.setAlpha(30);
        painter->fillRect(row, background);
    }
    if (focused) {
        painter->setPen(QPen(theme::kAccent, 2));
        painter->drawRoundedRect(QRectF(row).adjusted(2, 2, -2, -2), 8, 8);
    }
    painter->setPen(QPen(theme::kPanelBorder, 1));
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    const QRect tile(row.left() + 16, row.center().y() - kTile / 2, kTile, kTile);
    QColor tileColour = colour;
    tileColour.setAlpha(40);
    QPainterPath shape;
    shape.addRoundedRect(tile, 9, 9);
    painter->fillPath(shape, tileColour);
    painter->setPen(colour);
    QFont symbol = QApplication::font();
    symbol.setPixelSize(18);
    painter->setFont(symbol);
    painter->drawText(tile, Qt::AlignCenter, u"✦"_s);

    const QList<int> x = columns(row.width());
    QFont bold = QApplication::font();
    bold.setWeight(QFont::Bold);
    painter->setFont(bold);
    painter->setPen(theme::kInk);
    const QFontMetrics boldMetrics(bold);
    const int top = row.top() + 14;
    painter->drawText(QRect(row.left() + x[0], top, x[1] - x[0] - 12, boldMetrics.lineSpacing()), Qt::AlignLeft,
                      boldMetrics.elidedText(index.data().toString(), Qt::ElideRight, x[1] - x[0] - 12));
    QFont small = QApplication::font();
    small.setPointSizeF((small.pointSizeF() > 0 ? small.pointSizeF() : 10.0) * 0.9);
    painter->setFont(small);
    painter->setPen(theme::kGrey);
    painter->drawText(QRect(row.left() + x[0], top + boldMetrics.lineSpacing() + 2, x[1] - x[0], 20), Qt::AlignLeft,
                      index.data(StyleListModel::BuiltInRole).toBool() ? tr("Built in") : tr("Custom"));
    painter->setPen(theme::kInk);
    drawClamped(painter, QRect(row.left() + x[1], top, x[2] - x[1] - 16, kHeight),
                index.data(StyleListModel::DescriptionRole).toString(), 2);
    painter->setPen(theme::kGrey);
    drawClamped(painter, QRect(row.left() + x[2], top, x[3] - x[2] - 16, kHeight),
                index.data(StyleListModel::PromptRole).toString(), 2);

    QFont button = QApplication::font();
    button.setWeight(QFont::DemiBold);
    painter->setFont(button);
    const QRect use = buttonRect(row, Button::use);
    if (selected) {
        painter->setPen(colour);
        painter->drawText(use, Qt::AlignCenter, tr("✓ Active"));
    } else {
        painter->setPen(theme::kAccent);
        painter->drawText(use, Qt::AlignCenter, tr("Use"));
    }
    painter->setPen(theme::kAccent);
    painter->drawText(buttonRect(row, Button::edit), Qt::AlignCenter, tr("Edit"));
    if (hovered && !index.data(StyleListModel::BuiltInRole).toBool()) {
        theme::icon(theme::Icon::trash).paint(painter, buttonRect(row, Button::remove).adjusted(7, 7, -7, -7));
    }
    painter->restore();
}

bool StyleRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) return false;
    const QPoint at = mouse->position().toPoint();
    if (buttonRect(option.rect, Button::edit).contains(at)) {
        Q_EMIT clicked(index, Button::edit);
    } else if (buttonRect(option.rect, Button::remove).contains(at)) {
        // The pointer is over the row, so the delete button shows for the user's own styles.
        if (!index.data(StyleListModel::BuiltInRole).toBool()) Q_EMIT clicked(index, Button::remove);
    } else {
        Q_EMIT clicked(index, Button::use);
    }
    return true;
}

bool StyleRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) {
    if (event->type() == QEvent::ToolTip && index.isValid() && !index.data(StyleListModel::BuiltInRole).toBool() &&
        buttonRect(option.rect, Button::remove).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), tr("Delete style"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace quillory::ui
