#pragma once

#include <QWidget>

namespace quillory::ui {

// Shown when start-up failed: the failure's text, selectable so it can be copied.
class FailureView : public QWidget {
    Q_OBJECT

public:
    explicit FailureView(const QString &failure, QWidget *parent = nullptr);
};

}  // namespace quillory::ui
