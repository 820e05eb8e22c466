#include "TranscriptVersionOverlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QVBoxLayout>

namespace quillory::host {

namespace {

constexpr int cardTextWidth = 320;

}  // namespace

TranscriptVersionOverlay::TranscriptVersionOverlay(QWidget *parent) : FloatingPanel(panelSize, parent) {
    setWindowTitle(QStringLiteral("Quillory version chooser"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(6);
    auto *heading = new QLabel(tr("Choose what to insert"), this);
    heading->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 15px;"));
    auto *hint = new QLabel(tr("Press 1 or 2 — your destination field stays focused · Esc to cancel"), this);
    hint->setStyleSheet(QStringLiteral("color: rgba(255,255,255,160); font-size: 11px;"));
    layout->addWidget(heading);
    layout->addWidget(hint);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(makeCard(QStringLiteral("1"), tr("Original"), tr("As recognized"), QColor(10, 132, 255),
                              m_originalText));
    cards->addWidget(makeCard(QStringLiteral("2"), tr("Cleaned"), tr("Selected cleanup style"), QColor(48, 209, 88),
                              m_cleanedText));
    layout->addLayout(cards);
    m_fadeIn = new QPropertyAnimation(this, "windowOpacity", this);
    m_fadeIn->setDuration(fadeInMilliseconds);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
}

TranscriptVersionOverlay::~TranscriptVersionOverlay() = default;

QWidget *TranscriptVersionOverlay::makeCard(const QString &number, const QString &title, const QString &detail,
                                            const QColor &accent, QLabel *&textLabel) {
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("card"));
    card->setFixedHeight(180);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#card { background: rgba(44,44,50,235); border: 1px solid rgba(255,255,255,40);"
                                       " border-radius: 10px; }"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    auto *row = new QHBoxLayout;
    auto *badge = new QLabel(number, card);
    badge->setFixedSize(26, 26);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("color: white; font-weight: bold; border-radius: 5px; background: %1;")
                             .arg(accent.name()));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    auto *detailLabel = new QLabel(detail, card);
    detailLabel->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); font-size: 11px;"));
    titles->addWidget(titleLabel);
    titles->addWidget(detailLabel);
    row->addWidget(badge);
    row->addLayout(titles, 1);
    layout->addLayout(row);
    textLabel = new QLabel(card);
    textLabel->setWordWrap(true);
    textLabel->setFixedWidth(cardTextWidth);
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLabel->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(textLabel, 1);
    return card;
}

QString TranscriptVersionOverlay::elidedToLines(const QString &text, const QFont &font, int width, int lines) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList shown;
    bool cut = false;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (shown.size() == lines) {
            cut = true;
            break;
        }
        shown << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (!cut) return text;
    // The sixth line ends in an ellipsis even when its words happen to fit.
    const QString last = QFontMetrics(font).elidedText(shown.takeLast().trimmed() + QStringLiteral(" …"),
                                                       Qt::ElideRight, width);
    shown << (last.endsWith(QStringLiteral("…")) ? last : last + QStringLiteral("…"));
    return shown.join(QString());
}

void TranscriptVersionOverlay::setCardText(QLabel *label, const QString &text) {
    label->setText(elidedToLines(text, label->font(), cardTextWidth, maximumTextLines));
}

void TranscriptVersionOverlay::show(const QString &original, const QString &cleaned, QScreen *screen) {
    setCardText(m_originalText, original);
    setCardText(m_cleanedText, cleaned);
    placeOn(screen, bottomMargin);
    setWindowOpacity(0.0);
    showWithoutFocus();
    m_fadeIn->stop();
    m_fadeIn->start();
}

QString TranscriptVersionOverlay::originalDisplayText() const { return m_originalText->text(); }
QString TranscriptVersionOverlay::cleanedDisplayText() const { return m_cleanedText->text(); }

void TranscriptVersionOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 20, 24, 230));
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 16, 16);
}

}  // namespace quillory::host
