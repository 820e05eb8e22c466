#include "ui/styles/StyleEditorDialog.h"

#include "base/DateTime.h"
#include "styles/CleanupPrompts.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

const QString kDefaultDescription = u"Custom cleanup instructions"_s;

QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *parent) {
    QLabel *label = theme::label(text, theme::Text::bold, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

StyleEditorDialog::StyleEditorDialog(std::optional<CleanupStyle> style, QList<CleanupStyle> others, QWidget *parent)
    : QDialog(parent), m_style(std::move(style)), m_others(std::move(others)) {
    if (m_style) {
        if (const CleanupStyle *builtIn = findBuiltInCleanupStyle(m_style->id)) m_default = *builtIn;
    }
    const bool bypassesCleanup = m_style && m_style->id == u"none";
    setObjectName(u"styleEditor"_s);
    setWindowTitle(creating() ? u"Create cleanup style"_s : u"Edit cleanup style"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addWidget(theme::label(windowTitle(), theme::Text::title, this));
    layout->addWidget(theme::label(m_default ? u"Customize this built-in style for your workflow. You can restore its "
                                               u"default settings at any time."_s
                                             : u"Define how the active on-device model should edit your transcript."_s,
                                   theme::Text::secondary, this));
    layout->addSpacing(8);

    m_name = new QLineEdit(m_style ? m_style->name : QString(), this);
    m_name->setObjectName(u"styleName"_s);
    m_name->setPlaceholderText(u"e.g. Friendly email"_s);
    m_name->setAccessibleName(u"Style name"_s);
    m_name->setFixedWidth(560);
    layout->addWidget(fieldLabel(u"Style name"_s, m_name, this));
    layout->addWidget(m_name);
    m_nameError = theme::label(QString(), theme::Text::error, this);
    m_nameError->setObjectName(u"styleNameError"_s);
    m_nameError->hide();
    layout->addWidget(m_nameError);

    m_description = new QLineEdit(m_style ? m_style->description : QString(), this);
    m_description->setObjectName(u"styleDescription"_s);
    m_description->setPlaceholderText(u"When this style is useful"_s);
    m_description->setAccessibleName(u"Short description"_s);
    layout->addWidget(fieldLabel(u"Short description"_s, m_description, this));
    layout->addWidget(m_description);

    m_prompt = new QPlainTextEdit(m_style ? m_style->prompt : QString(), this);
    m_prompt->setObjectName(u"stylePrompt"_s);
    m_prompt->setAccessibleName(u"Cleanup instructions (prompt)"_s);
    m_prompt->setTabChangesFocus(true);
    const int line = m_prompt->fontMetrics().lineSpacing();
    m_prompt->setMinimumHeight(line * 5 + 20);
    m_prompt->setMaximumHeight(line * 8 + 20);
    m_prompt->setReadOnly(bypassesCleanup);
    if (!bypassesCleanup) m_prompt->setPlaceholderText(u"Describe tone, structure, punctuation, and what must be preserved…"_s);
    layout->addWidget(fieldLabel(u"Cleanup instructions (prompt)"_s, m_prompt, this));
    layout->addWidget(m_prompt);
    layout->addWidget(theme::label(
        bypassesCleanup
            ? u"The None style always bypasses cleanup. Create another style to use custom instructions."_s
            : u"These instructions are processed on-device and are never sent to a hosted inference service."_s,
        theme::Text::caption, this));

    auto *actions = new QHBoxLayout;
    if (m_default) {
        m_reset = new QPushButton(u"Reset to default"_s, this);
        theme::setButtonKind(m_reset, theme::Button::text);
        m_reset->setAutoDefault(false);
        connect(m_reset, &QPushButton::clicked, this, [this] {
            m_result = m_default;
            accept();
        });
        actions->addWidget(m_reset);
    }
    actions->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    theme::setButtonKind(cancel, theme::Button::outlined);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    // "&&" is a literal ampersand in a button label.
    m_primary = new QPushButton(creating() ? u"Create && use"_s : u"Save"_s, this);
    theme::setButtonKind(m_primary, theme::Button::filled);
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, &StyleEditorDialog::submit);
    actions->addWidget(m_primary);
    layout->addLayout(actions);
    connect(m_name, &QLineEdit::textEdited, m_nameError, &QLabel::hide);
}

void StyleEditorDialog::submit() {
    const QString name = m_name->text().trimmed();
    const QString prompt = m_prompt->toPlainText().trimmed();
    // Without a name or instructions there is nothing to save; the dialog stays.
    if (name.isEmpty() || prompt.isEmpty()) return;
    for (const CleanupStyle &other : m_others) {
        if ((!m_style || other.id != m_style->id) && other.name.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            m_nameError->setText(u"Another style is already called “%1”. Choose a different name."_s.arg(name));
            m_nameError->show();
            m_name->setFocus();
            return;
        }
    }
    const QString description = m_description->text().trimmed();
    const QString shownDescription = description.isEmpty() ? kDefaultDescription : description;
    if (m_style) {
        m_result = m_style->copyWith({.name = name, .description = shownDescription, .prompt = prompt});
    } else {
        m_result = CleanupStyle{.id = u"custom-"_s + QString::number(DateTime::now().microsecondsSinceEpoch()),
                                .name = name,
                                .description = shownDescription,
                                .prompt = prompt,
                                .colorValue = 0xFFF9A8D4u,
                                .isBuiltIn = false};
    }
    accept();
}

}  // namespace quillory::ui
