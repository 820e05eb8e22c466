#include "ui/settings/ShortcutEditorDialog.h"

#include "bridge/NativeBridge.h"
#include "channel/Wording.h"
#include "controller/AppController.h"
#include "ui/Detached.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

ShortcutEditorDialog::ShortcutEditorDialog(AppController &controller, const QString &rowTitle, CaptureKind kind,
                                           ShortcutBinding current, Save save, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_kind(kind), m_current(std::move(current)),
      m_onSave(std::move(save)) {
    setObjectName(u"shortcutEditor"_s);
    setWindowTitle(tr("Change %1").arg(rowTitle.toLower()));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(theme::label(windowTitle(), theme::Text::title, this));

    QFrame *box = theme::panel(this);
    m_statusBox = box;
    m_statusLayout = new QVBoxLayout(box);
    m_statusLayout->setContentsMargins(18, 14, 18, 14);
    m_status = theme::label(QString(), theme::Text::bold, box);
    m_status->setObjectName(u"shortcutStatus"_s);
    m_statusLayout->addWidget(m_status);
    layout->addWidget(box);

    layout->addWidget(theme::label(tr("How to set a reliable global shortcut"), theme::Text::bold, this));
    layout->addWidget(theme::label(
        tr("1. Click “Record shortcut.”\n2. Press and release one modifier key by itself, or press %1, %2, or %3 "
           "with another key. An unmodified F-key also works.\n3. Quillory checks for conflicts before you can save.")
            .arg(wording::modifierName(ShortcutBinding::command), wording::modifierName(ShortcutBinding::option),
                 wording::modifierName(ShortcutBinding::control)),
        theme::Text::secondary, this));
    m_error = theme::label(QString(), theme::Text::error, this);
    m_error->setObjectName(u"shortcutError"_s);
    layout->addWidget(m_error);
    layout->addWidget(theme::label(tr("Usage: keep the shortcut held while speaking. Releasing the keys ends the "
                                      "recording and starts transcription. Press Esc during dictation to cancel."),
                                   theme::Text::caption, this));

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), this);
    theme::setButtonKind(m_cancel, theme::Button::outlined);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ShortcutEditorDialog::reject);
    actions->addWidget(m_cancel);
    m_record = new QPushButton(this);
    m_record->setObjectName(u"recordShortcut"_s);
    theme::setButtonKind(m_record, theme::Button::outlined);
    m_record->setAutoDefault(false);
    connect(m_record, &QPushButton::clicked, this, [this] { startAction(record(), "Recording a shortcut failed:"); });
    actions->addWidget(m_record);
    m_save = new QPushButton(this);
    m_save->setObjectName(u"saveShortcut"_s);
    theme::setButtonKind(m_save, theme::Button::filled);
    connect(m_save, &QPushButton::clicked, this,
            [this] { startAction(saveCandidate(), "Saving a shortcut failed:"); });
    actions->addWidget(m_save);
    layout->addLayout(actions);
    update();
}

ShortcutEditorDialog::~ShortcutEditorDialog() { stopListening(); }

void ShortcutEditorDialog::reject() {
    if (m_saving) return;
    stopListening();
    QDialog::reject();
}

void ShortcutEditorDialog::stopListening() {
    if (!m_listening) return;
    m_listening = false;
    startAction(m_controller.bridge().cancelShortcutCapture(), "Cancelling the shortcut capture failed:");
}

QCoro::Task<> ShortcutEditorDialog::record() {
    m_candidate.reset();
    m_errorMessage.reset();
    m_listening = true;
    update();
    QPointer<ShortcutEditorDialog> self(this);
    ShortcutValidationResult result;
    try {
        result = co_await m_controller.bridge().captureShortcut(m_kind);
    } catch (const std::exception &) {
        result = ShortcutValidationResult::refused(tr("Quillory could not read that shortcut. Try again."));
    }
    if (!self || !isVisible()) co_return;
    m_listening = false;
    if (result.binding) {
        m_candidate = result.binding;
    } else if (!result.canceled) {
        m_errorMessage = result.message;
    }
    update();
}

QCoro::Task<> ShortcutEditorDialog::saveCandidate() {
    if (!m_candidate || m_saving) co_return;
    m_saving = true;
    update();
    QPointer<ShortcutEditorDialog> self(this);
    try {
        co_await m_onSave(*m_candidate);
    } catch (const std::exception &) {
        if (!self) co_return;
        m_saving = false;
        m_errorMessage = tr("The shortcut could not be saved. Try again.");
        update();
        co_return;
    }
    if (!self) co_return;
    m_saving = false;
    accept();
}

void ShortcutEditorDialog::update() {
    if (m_listening) {
        m_status->setText(tr("Listening… press and release your shortcut"));
    } else {
        m_status->setText(m_candidate ? tr("Validated and ready to save") : tr("Current shortcut"));
    }
    m_statusBox->setProperty("tone", !m_listening && m_candidate ? u"accent"_s : QString());
    m_statusBox->style()->unpolish(m_statusBox);
    m_statusBox->style()->polish(m_statusBox);
    delete m_caps;
    m_caps = nullptr;
    if (!m_listening) {
        m_caps = theme::keyCaps((m_candidate ? *m_candidate : m_current).keyCaps(), m_statusBox);
        m_caps->setObjectName(u"shortcutKeys"_s);
        m_statusLayout->addWidget(m_caps, 0, Qt::AlignLeft);
    }
    m_error->setText(m_errorMessage.value_or(QString()));
    m_error->setVisible(m_errorMessage.has_value());
    m_cancel->setEnabled(!m_saving);
    m_record->setText(m_errorMessage ? tr("Try again") : tr("Record shortcut"));
    m_record->setEnabled(!m_listening && !m_saving);
    m_save->setText(m_saving ? tr("Saving…") : tr("Save shortcut"));
    m_save->setEnabled(m_candidate.has_value() && !m_saving);
    m_save->setDefault(m_candidate.has_value());
}

}  // namespace quillory::ui
