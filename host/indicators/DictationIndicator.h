#pragma once

#include "indicators/FloatingPanel.h"

#include <QString>
#include <QTimer>

#include <array>

namespace quillory::host {

// The badge near the bottom of the screen that says the microphone is live:
// a microphone, five animated bars and two lines of text. It never takes focus
// and clicks pass through it.
class DictationIndicator : public FloatingPanel {
    Q_OBJECT
public:
    static constexpr QSize panelSize{190, 58};
    static constexpr int bottomMargin = 42;
    static constexpr int barCount = 5;
    static constexpr int tickMilliseconds = 75;
    static constexpr double stepPerTick = 0.62;

    explicit DictationIndicator(QWidget *parent = nullptr);

    void show(QScreen *screen, const QString &title, const QString &detail);
    // Changes the two lines while the badge stays up.
    void setTexts(const QString &title, const QString &detail);
    void hide();

    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    bool isAnimating() const { return m_animation.isActive(); }
    double animationStep() const { return m_step; }

    // The height in points of bar `index` at animation step `step`: two
    // overlapping waves between 5 and 20.
    static double barHeight(int index, double step);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title = QStringLiteral("Listening");
    QString m_detail = QStringLiteral("Esc to cancel");
    QTimer m_animation;
    double m_step = 0;
};

}  // namespace quillory::host
