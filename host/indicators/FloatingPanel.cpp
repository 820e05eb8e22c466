#include "FloatingPanel.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillory::host {

FloatingPanel::FloatingPanel(QSize size, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(size);
}

void FloatingPanel::placeOn(QScreen *screen, int bottomMargin) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().constFirst();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + area.height() - bottomMargin - height());
}

void FloatingPanel::showWithoutFocus() {
    show();
    raise();
}

}  // namespace quillory::host
