#pragma once

#include "indicators/FloatingPanel.h"

#include <QString>

class QLabel;
class QPropertyAnimation;

namespace quillory::host {

// The chooser between the original transcript (card 1) and the cleaned text
// (card 2). It only displays: the keys 1, 2 and Escape reach the program as
// global hot keys, so the destination field keeps its focus.
class TranscriptVersionOverlay : public FloatingPanel {
    Q_OBJECT
public:
    static constexpr QSize panelSize{760, 270};
    static constexpr int bottomMargin = 56;
    static constexpr int maximumTextLines = 6;
    static constexpr int fadeInMilliseconds = 140;

    explicit TranscriptVersionOverlay(QWidget *parent = nullptr);
    ~TranscriptVersionOverlay() override;

    void show(const QString &original, const QString &cleaned, QScreen *screen);

    // The texts as the cards show them: at most six lines, the sixth ending
    // with an ellipsis when the text goes on.
    QString originalDisplayText() const;
    QString cleanedDisplayText() const;

    // `text` wrapped to `width` pixels in `font`, cut after `lines` lines.
    static QString elidedToLines(const QString &text, const QFont &font, int width, int lines);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeCard(const QString &number, const QString &title, const QString &detail, const QColor &accent,
                      QLabel *&textLabel);
    void setCardText(QLabel *label, const QString &text);

    QLabel *m_originalText = nullptr;
    QLabel *m_cleanedText = nullptr;
    QPropertyAnimation *m_fadeIn = nullptr;
};

}  // namespace quillory::host
