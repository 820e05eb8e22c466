#pragma once

#include <QStringList>

class QMenu;
class QWidget;

namespace quillory::test {

// Every text a widget and its children can put in front of a user, shown now
// or later: window titles, labels, buttons, placeholders, the items of
// drop-downs and item views (every role that holds text), message boxes,
// tooltips and accessible names.
QStringList visibleTexts(const QWidget *root);
// A menu's entries and their tooltips, and those of its submenus.
QStringList menuTexts(const QMenu *menu);

}  // namespace quillory::test
