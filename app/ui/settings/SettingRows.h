#pragma once

#include "channel/PermissionStatus.h"
#include "ui/Theme.h"

#include <QString>

#include <functional>

class QFrame;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace quillory::ui {

// The settings page's building blocks: plain widgets made from values.

// A titled panel; rows are added to the returned layout with addRow.
QFrame *settingsSection(const QString &title, const QString &description, QVBoxLayout **rows, QWidget *parent);
// Appends a row to a section, with a divider before it unless it is the first.
void addRow(QVBoxLayout *rows, QWidget *row);

struct RowContent {
    theme::Icon icon;
    QString title;
    QString detail;
    bool detailIsError = false;
    QWidget *trailing = nullptr;  // reparented into the row
    QWidget *below = nullptr;     // under the text, e.g. a progress bar
    QWidget *titleSuffix = nullptr;
};
// Icon, bold title, grey detail (two lines at most), trailing controls.
QWidget *settingRow(const RowContent &content, QWidget *parent);

// An outlined button; red when destructive; disabled without an action.
QPushButton *rowButton(const QString &label, std::function<void()> action, bool destructive, QWidget *parent);

// Green check and "Ready", or a red warning, "Needs attention" and a button.
QWidget *permissionTrailing(protocol::PermissionStatus status, const QString &buttonLabel, std::function<void()> action,
                            QWidget *parent);

}  // namespace quillory::ui
