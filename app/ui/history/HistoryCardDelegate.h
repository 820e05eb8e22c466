#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <vector>

class QAbstractItemView;
class QVariantAnimation;

namespace quillory::ui {

// Paints one history card (with the day heading above it when the row starts a
// day) and handles its three buttons: play, delete, copy. The buttons show and
// take clicks only while the card is hovered or has the keyboard focus; a click
// anywhere else on the card opens its details.
class HistoryCardDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Button { play, remove, copy };

    explicit HistoryCardDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where a row's card and buttons are, inside the row's rectangle.
    static QRect cardRect(const QRect &row, bool hasHeading);
    static QRect buttonRect(const QRect &card, Button button);
    static bool isEnabled(const QModelIndex &index, Button button);

    // Drops the cards' measured heights (the history or the font changed).
    void forgetMeasurements();

Q_SIGNALS:
    void buttonClicked(const QModelIndex &index, HistoryCardDelegate::Button button);
    void cardClicked(const QModelIndex &index);

private:
    QStringList lines(const QString &text, int width) const;
    int lineCount(const QModelIndex &index, int width) const;
    // How far the card's highlight has come (0 plain, 1 highlighted); a change fades in.
    qreal highlightLevel(const QModelIndex &index, bool lit) const;

    QAbstractItemView *m_view;
    // Lines of each entry's text (by entry key, 0 when not measured yet) at
    // m_measuredWidth: a search lays the list out again, and breaking the
    // texts into lines is the costly part.
    mutable std::vector<quint8> m_lineCounts;
    mutable int m_measuredWidth = -1;
    mutable int m_lineHeight = 0;  // of the text and of the first line, at the time of measuring
    mutable int m_metaLineHeight = 0;
    // The cards whose highlight is fading in or out, or stays on.
    struct Highlight {
        bool lit = false;
        qreal level = 0;
        QVariantAnimation *fade = nullptr;
    };
    mutable QHash<QPersistentModelIndex, Highlight> m_highlights;
};

}  // namespace quillory::ui
