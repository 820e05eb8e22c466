#pragma once

#include <chrono>

class QStackedWidget;
class QWidget;

namespace quillory::ui::motion {

// The interface animates only while the desktop asks for interface effects
// (Qt's general UI effects setting, which follows the desktop's theme).
bool enabled();

// Changes the widget's fixed width to `width`, animated over `duration`.
void resizeWidth(QWidget *widget, int width, std::chrono::milliseconds duration);

// Shows the stack's page `index`, the page shown so far fading out over it for `duration`.
void crossFade(QStackedWidget *stack, int index, std::chrono::milliseconds duration);

}  // namespace quillory::ui::motion
