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
    setWindowTitle(creating() ? tr("Create cleanup style") : tr("Edit cleanup style"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addWidget(theme::label(windowTitle(), theme::Text::title, this));
    layout->addWidget(theme::label(m_default ? tr("Customize this built-in style for your workflow. You can restore its "
                                                  "default settings at any time.")
                                             : tr("Define how the active on-device model should edit your transcript."),
                                   theme::Text::secondary, this));
    layout->addSpacing(8);

    m_name = new QLineEdit(m_style ? m_style->name : QString(), this);
    m_name->setObjectName(u"styleName"_s);
    m_name->setPlaceholderText(tr("e.g. Friendly email"));
    m_name->setAccessibleName(tr("Style name"));
    m_name->setFixedWidth(560);
    layout->addWidget(fieldLabel(tr("Style name"), m_name, this));
    layout->addWidget(m_name);
    m_nameError = theme::label(QString(), theme::Text::error, this);
    m_nameError->setObjectName(u"styleNameError"_s);
    m_nameError->hide();
    layout->addWidget(m_nameError);

    m_description = new QLineEdit(m_style ? m_style->description : QString(), this);
    m_description->setObjectName(u"styleDescription"_s);
    m_description->setPlaceholderText(tr("When this style is useful"));
    m_description->setAccessibleName(tr("Short description"));
    layout->addWidget(fieldLabel(tr("Short description"), m_description, this));
    layout->addWidget(m_description);

    m_prompt = new QPlainTextEdit(m_style ? m_style->prompt : QString(), this);
    m_prompt->setObjectName(u"stylePrompt"_s);
    m_prompt->setAccessibleName(tr("Cleanup instructions (prompt)"));
    m_prompt->setTabChangesFocus(true);
    const int line = m_prompt->fontMetrics().lineSpacing();
    m_prompt->setMinimumHeight(line * 5 + 20);
    m_prompt->setMaximumHeight(line * 8 + 20);
    m_prompt->setReadOnly(bypassesCleanup);
    if (!bypassesCleanup) m_prompt->setPlaceholderText(tr("Describe tone, structure, punctuation, and what must be preserved…"));
    layout->addWidget(fieldLabel(tr("Cleanup instructions (prompt)"), m_prompt, this));
    layout->addWidget(m_prompt);
    layout->addWidget(theme::label(
        bypassesCleanup
            ? tr("The None style always bypasses cleanup. Create another style to use custom instructions.")
            : tr("These instructions are processed on this computer and are never sent to a hosted inference "
                 "service."),
        theme::Text::caption, this));

    auto *actions = new QHBoxLayout;
    if (m_default) {
        m_reset = new QPushButton(tr("Reset to default"), this);
        theme::setButtonKind(m_reset, theme::Button::text);
        m_reset->setAutoDefault(false);
        connect(m_reset, &QPushButton::clicked, this, [this] {
            m_result = m_default;
            accept();
        });
        actions->addWidget(m_reset);
    }
    actions->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), this);
    theme::setButtonKind(cancel, theme::Button::outlined);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    // "&&" is a literal ampersand in a button label.
    m_primary = new QPushButton(creating() ? tr("Create && use") : tr("Save"), this);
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
            m_nameError->setText(tr("Another style is already called “%1”. Choose a different name.").arg(name));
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
