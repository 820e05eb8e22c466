#pragma once

#include <QWidget>

class QScreen;

namespace quillory::host {

// A borderless always-on-top panel that never takes the keyboard focus and lets
// every click through to the window beneath, so that showing it leaves the
// application the user works in exactly as it was. On X11 it bypasses the
// window manager, which would otherwise focus or decorate it.
class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    explicit FloatingPanel(QSize size, QWidget *parent = nullptr);

    // Centres the panel on the screen's available area, its bottom edge
    // `bottomMargin` above that area's bottom; the given screen, else the
    // primary one, else the first; without any screen it stays where it was.
    void placeOn(QScreen *screen, int bottomMargin);
    // Brings the panel up without activating it.
    void showWithoutFocus();
};

}  // namespace quillory::host
