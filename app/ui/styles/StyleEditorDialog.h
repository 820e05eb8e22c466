#pragma once

#include "styles/CleanupStyle.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quillory::ui {

// Creates a style (no style given) or edits one. Accepting leaves the style to
// save in result(); "Reset to default" accepts with the built-in style of the
// same id.
class StyleEditorDialog : public QDialog {
    Q_OBJECT

public:
    // `others` are the styles whose names the new name must not repeat.
    StyleEditorDialog(std::optional<CleanupStyle> style, QList<CleanupStyle> others, QWidget *parent = nullptr);

    bool creating() const { return !m_style.has_value(); }
    std::optional<CleanupStyle> result() const { return m_result; }

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *descriptionField() const { return m_description; }
    QPlainTextEdit *promptField() const { return m_prompt; }
    QLabel *nameError() const { return m_nameError; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *resetButton() const { return m_reset; }

private:
    void submit();

    std::optional<CleanupStyle> m_style;
    QList<CleanupStyle> m_others;
    std::optional<CleanupStyle> m_default;
    std::optional<CleanupStyle> m_result;
    QLineEdit *m_name;
    QLabel *m_nameError;
    QLineEdit *m_description;
    QPlainTextEdit *m_prompt;
    QPushButton *m_reset = nullptr;
    QPushButton *m_primary;
};

}  // namespace quillory::ui
