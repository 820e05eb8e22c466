#pragma once

#include <QWidget>

namespace quillory::ui {

// Shown while the controller starts: the mark, a line of text, a busy bar.
class LaunchView : public QWidget {
    Q_OBJECT

public:
    explicit LaunchView(QWidget *parent = nullptr);
};

}  // namespace quillory::ui
