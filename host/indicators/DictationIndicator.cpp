#include "DictationIndicator.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillory::host {

DictationIndicator::DictationIndicator(QWidget *parent) : FloatingPanel(panelSize, parent) {
    setWindowTitle(QStringLiteral("Quillory indicator"));
    setAccessibleName(QStringLiteral("Quillory is listening"));
    m_animation.setInterval(tickMilliseconds);
    connect(&m_animation, &QTimer::timeout, this, [this] {
        m_step += stepPerTick;
        update();
    });
}

double DictationIndicator::barHeight(int index, double step) {
    return 5 + 11 * (std::sin(1.13 * index + step) + 1) / 2 + 4 * (std::sin(0.71 * index + 0.67 * step) + 1) / 2;
}

void DictationIndicator::show(QScreen *screen, const QString &title, const QString &detail) {
    setTexts(title, detail);
    placeOn(screen, bottomMargin);
    m_step = 0;
    showWithoutFocus();
    m_animation.start();  // restarting replaces the running timer
}

void DictationIndicator::setTexts(const QString &title, const QString &detail) {
    m_title = title;
    m_detail = detail;
    update();
}

void DictationIndicator::hide() {
    m_animation.stop();
    FloatingPanel::hide();
}

void DictationIndicator::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 20, 24, 225));
    painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 14, 14);

    // Microphone: a capsule on a stand.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(16, 17, 10, 16), 5, 5);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(12, 22, 18, 16), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(21, 38), QPointF(21, 42));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 69, 58));
    for (int bar = 0; bar < barCount; ++bar) {
        const double height = barHeight(bar, m_step);
        painter.drawRoundedRect(QRectF(38 + bar * 6, 29 - height / 2, 3, height), 1.5, 1.5);
    }

    QFont titleFont = font();
    titleFont.setPointSizeF(11);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    const QRectF textArea(76, 10, width() - 84, 20);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, int(textArea.width())));
    QFont detailFont = font();
    detailFont.setPointSizeF(8.5);
    painter.setFont(detailFont);
    painter.setPen(QColor(255, 255, 255, 170));
    const QRectF detailArea(76, 30, width() - 84, 18);
    painter.drawText(detailArea, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(detailFont).elidedText(m_detail, Qt::ElideRight, int(detailArea.width())));
}

}  // namespace quillory::host
