#include "ui/history/HistoryCardDelegate.h"

#include "ui/Motion.h"
#include "ui/Theme.h"
#include "ui/history/HistoryListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

constexpr int kHeading = 40;
constexpr int kGap = 10;  // between cards
constexpr int kPadding = 16;
constexpr int kButton = 30;
constexpr int kMaxLines = 5;

QFont metaFont() {
    QFont font = QApplication::font();
    font.setPointSizeF((font.pointSizeF() > 0 ? font.pointSizeF() : 10.0) * 0.85);
    return font;
}

QFont headingFont() {
    QFont font = metaFont();
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::PercentageSpacing, 108);
    return font;
}

bool highlighted(const QStyleOptionViewItem &option) {
    return option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
}

QColor blend(const QColor &from, const QColor &to, qreal level) {
    const auto mix = [level](float a, float b) { return a + (b - a) * float(level); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()));
}

QString tooltip(const QModelIndex &index, HistoryCardDelegate::Button button) {
    switch (button) {
    case HistoryCardDelegate::Button::play:
        return index.data(HistoryListModel::HasAudioRole).toBool() ? HistoryCardDelegate::tr("Play original audio")
                                                                   : HistoryCardDelegate::tr("Audio not retained");
    case HistoryCardDelegate::Button::remove: return HistoryCardDelegate::tr("Delete audio and history");
    case HistoryCardDelegate::Button::copy: return HistoryCardDelegate::tr("Copy text");
    }
    return {};
}

}  // namespace

HistoryCardDelegate::HistoryCardDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

QRect HistoryCardDelegate::cardRect(const QRect &row, bool hasHeading) {
    return row.adjusted(0, hasHeading ? kHeading : 0, 0, -kGap);
}

QRect HistoryCardDelegate::buttonRect(const QRect &card, Button button) {
    const int fromRight = 3 - int(button);  // play, delete, copy from left to right
    return {card.right() - kPadding + 4 - fromRight * (kButton + 4), card.top() + 10, kButton, kButton};
}

bool HistoryCardDelegate::isEnabled(const QModelIndex &index, Button button) {
    switch (button) {
    case Button::play: return index.data(HistoryListModel::HasAudioRole).toBool();
    case Button::remove: return true;
    case Button::copy: return !index.data(HistoryListModel::ShownTextRole).toString().isEmpty();
    }
    return false;
}

QStringList HistoryCardDelegate::lines(const QString &text, int width) const {
    const QFontMetrics metrics(QApplication::font());
    QStringList result;
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (result.size() == kMaxLines - 1) {
            // The last line takes the rest of the text, cut with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            result << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        result << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

qreal HistoryCardDelegate::highlightLevel(const QModelIndex &index, bool lit) const {
    if (!motion::enabled()) return lit ? 1 : 0;
    // A new list (a search, a change of the history) leaves nothing to fade.
    m_highlights.removeIf([](std::pair<const QPersistentModelIndex &, Highlight &> card) {
        if (card.first.isValid()) return false;
        delete card.second.fade;
        return true;
    });
    const QPersistentModelIndex key(index);
    auto found = m_highlights.find(key);
    if (found == m_highlights.end()) {
        if (!lit) return 0;
        found = m_highlights.insert(key, Highlight{});
    }
    if (found->lit != lit) {
        found->lit = lit;
        delete found->fade;
        auto *fade = new QVariantAnimation(m_view);
        fade->setStartValue(found->level);
        fade->setEndValue(lit ? 1.0 : 0.0);
        fade->setDuration(120);
        found->fade = fade;
        connect(fade, &QVariantAnimation::valueChanged, this, [this, key](const QVariant &value) {
            const auto card = m_highlights.find(key);
            if (card == m_highlights.end()) return;
            card->level = value.toReal();
            if (key.isValid()) m_view->viewport()->update(m_view->visualRect(key));
        });
        connect(fade, &QVariantAnimation::finished, this, [this, key, fade] {
            const auto card = m_highlights.find(key);
            if (card == m_highlights.end() || card->fade != fade) return;
            card->fade = nullptr;
            if (!card->lit) m_highlights.erase(card);
            fade->deleteLater();
        });
        fade->start();
    }
    return found->level;
}

void HistoryCardDelegate::forgetMeasurements() {
    m_lineCounts.clear();
    m_measuredWidth = -1;
}

int HistoryCardDelegate::lineCount(const QModelIndex &index, int width) const {
    if (width != m_measuredWidth) {
        m_lineCounts.clear();
        m_measuredWidth = width;
        m_lineHeight = QFontMetrics(QApplication::font()).lineSpacing();
        m_metaLineHeight = QFontMetrics(metaFont()).lineSpacing();
    }
    const auto key = size_t(index.data(HistoryListModel::EntryKeyRole).toLongLong());
    if (key >= m_lineCounts.size()) m_lineCounts.resize(key + 1, 0);
    if (m_lineCounts[key] == 0) {
        const QString text = index.data(HistoryListModel::ShownTextRole).toString();
        m_lineCounts[key] = quint8(text.isEmpty() ? 1 : lines(text, width).size());
    }
    return m_lineCounts[key];
}

QSize HistoryCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    const int width = std::max(200, m_view->viewport()->width() - 2 * kPadding);
    const int lineCount = this->lineCount(index, width);
    const bool heading = index.data(HistoryListModel::StartsDayRole).toBool();
    const int card = kPadding + std::max(m_metaLineHeight, kButton - 6) + 6 + lineCount * m_lineHeight + kPadding;
    return {width, card + kGap + (heading ? kHeading : 0)};
}

void HistoryCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QString heading = index.data(HistoryListModel::DayHeadingRole).toString();
    if (!heading.isEmpty()) {
        painter->setFont(headingFont());
        painter->setPen(theme::kGrey);
        painter->drawText(option.rect.adjusted(4, 12, 0, 0), Qt::AlignLeft | Qt::AlignTop, heading);
    }
    const QRect card = cardRect(option.rect, !heading.isEmpty());
    const bool lit = highlighted(option);
    const qreal level = highlightLevel(index, lit);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter->fillPath(shape, blend(QColor(Qt::white), theme::kTint.lighter(104), level));
    painter->setPen(QPen(blend(theme::kPanelBorder, theme::kAccent.lighter(150), level), 1));
    painter->drawPath(shape);

    const QRect content = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    painter->setFont(metaFont());
    painter->setPen(theme::kGrey);
    const QFontMetrics metaMetrics(metaFont());
    const int metaHeight = std::max(metaMetrics.lineSpacing(), kButton - 6);
    painter->drawText(QRect(content.left(), content.top(), content.width() - 3 * (kButton + 4), metaHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(HistoryListModel::MetaRole).toString());

    const QString text = index.data(HistoryListModel::ShownTextRole).toString();
    painter->setFont(QApplication::font());
    const int lineHeight = QFontMetrics(QApplication::font()).lineSpacing();
    int y = content.top() + metaHeight + 6;
    if (text.isEmpty()) {
        painter->setPen(theme::kGrey);
        painter->drawText(QRect(content.left(), y, content.width(), lineHeight), Qt::AlignLeft,
                          HistoryCardDelegate::tr("No speech detected"));
    } else {
        painter->setPen(theme::kInk);
        const int width = std::max(200, m_view->viewport()->width() - 2 * kPadding);
        for (const QString &line : lines(text, width)) {
            painter->drawText(QRect(content.left(), y, content.width(), lineHeight), Qt::AlignLeft, line);
            y += lineHeight;
        }
    }

    if (lit) {
        static const theme::Icon icons[] = {theme::Icon::play, theme::Icon::trash, theme::Icon::copy};
        for (Button button : {Button::play, Button::remove, Button::copy}) {
            const QRect area = buttonRect(card, button);
            const bool enabled = isEnabled(index, button);
            theme::icon(icons[int(button)])
                .paint(painter, area.adjusted(6, 6, -6, -6), Qt::AlignCenter,
                       enabled ? QIcon::Normal : QIcon::Disabled);
        }
    }
    painter->restore();
}

bool HistoryCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QRect card = cardRect(option.rect, index.data(HistoryListModel::StartsDayRole).toBool());
    if (!card.contains(mouse->position().toPoint())) return false;
    // The pointer is over the card, so it is highlighted and its buttons take clicks.
    for (Button button : {Button::play, Button::remove, Button::copy}) {
        if (buttonRect(card, button).contains(mouse->position().toPoint())) {
            if (isEnabled(index, button)) Q_EMIT buttonClicked(index, button);
            return true;
        }
    }
    Q_EMIT cardClicked(index);
    return true;
}

bool HistoryCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) {
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const QRect card = cardRect(option.rect, index.data(HistoryListModel::StartsDayRole).toBool());
        for (Button button : {Button::play, Button::remove, Button::copy}) {
            if (buttonRect(card, button).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), tooltip(index, button), view);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace quillory::ui
