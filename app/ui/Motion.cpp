#include "ui/Motion.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace quillory::ui::motion {

bool enabled() { return QApplication::isEffectEnabled(Qt::UI_General); }

void resizeWidth(QWidget *widget, int width, std::chrono::milliseconds duration) {
    // A change while one runs starts from where that one got to.
    const QString name = u"widthAnimation"_s;
    delete widget->findChild<QVariantAnimation *>(name, Qt::FindDirectChildrenOnly);
    if (!enabled() || !widget->isVisible() || widget->minimumWidth() == width) {
        widget->setFixedWidth(width);
        return;
    }
    auto *animation = new QVariantAnimation(widget);
    animation->setObjectName(name);
    animation->setStartValue(widget->minimumWidth());
    animation->setEndValue(width);
    animation->setDuration(int(duration.count()));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget,
                     [widget](const QVariant &value) { widget->setFixedWidth(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void crossFade(QStackedWidget *stack, int index, std::chrono::milliseconds duration) {
    if (!enabled() || !stack->isVisible() || stack->currentIndex() == index) {
        stack->setCurrentIndex(index);
        return;
    }
    // A picture of the old page over the new one, fading out.
    auto *cover = new QLabel(stack);
    cover->setObjectName(u"crossFadeCover"_s);
    cover->setPixmap(stack->currentWidget()->grab());
    cover->setGeometry(stack->currentWidget()->geometry());
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->setCurrentIndex(index);
    auto *effect = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(effect);
    cover->show();
    cover->raise();
    auto *fade = new QPropertyAnimation(effect, "opacity", cover);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(int(duration.count()));
    QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    fade->start();
}

}  // namespace quillory::ui::motion
