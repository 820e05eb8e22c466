#pragma once

#include "channel/CaptureKind.h"
#include "channel/ShortcutBinding.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillory {
class AppController;
}

namespace quillory::ui {

// Records a new global shortcut through the host's shortcut capture, shows
// whether the host accepted it, and saves it.
class ShortcutEditorDialog : public QDialog {
    Q_OBJECT

public:
    // Saves the accepted shortcut; fails when it could not be saved.
    using Save = std::function<QCoro::Task<>(ShortcutBinding)>;

    ShortcutEditorDialog(AppController &controller, const QString &rowTitle, CaptureKind kind, ShortcutBinding current,
                         Save save, QWidget *parent = nullptr);
    ~ShortcutEditorDialog() override;

    QPushButton *recordButton() const { return m_record; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *statusText() const { return m_status; }
    QLabel *errorText() const { return m_error; }
    bool listening() const { return m_listening; }

    void reject() override;

private:
    QCoro::Task<> record();
    QCoro::Task<> saveCandidate();
    void stopListening();
    void update();

    AppController &m_controller;
    CaptureKind m_kind;
    ShortcutBinding m_current;
    Save m_onSave;
    std::optional<ShortcutBinding> m_candidate;
    std::optional<QString> m_errorMessage;
    bool m_listening = false;
    bool m_saving = false;

    QWidget *m_statusBox;
    QLabel *m_status;
    QWidget *m_caps = nullptr;
    QVBoxLayout *m_statusLayout;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_record;
    QPushButton *m_save;
};

}  // namespace quillory::ui
