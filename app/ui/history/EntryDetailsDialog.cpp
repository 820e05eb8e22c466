#include "ui/history/EntryDetailsDialog.h"

#include "ui/Theme.h"
#include "ui/history/EntryActions.h"
#include "ui/history/HistoryFormat.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

QList<std::pair<QString, QString>> EntryDetailsDialog::fields(const HistoryEntry &entry) {
    const QDateTime local = entry.createdAt.toLocal();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return {
        {tr("CAPTURED"), english.toString(local.date(), QLocale::LongFormat) + u" · "_s + formatTime(local)},
        {tr("TYPE"), entry.kind == CaptureKind::note ? tr("Voice note") : tr("Dictation")},
        {tr("DURATION"), formatDuration(entry.durationMs)},
        {tr("TRANSCRIPTION"), formatProcessingDuration(entry.transcriptionDurationMs)},
        {tr("LLM CLEANUP"), entry.styleId == u"none" && entry.cleanupDurationMs == 0
                               ? tr("Skipped")
                               : formatProcessingDuration(entry.cleanupDurationMs)},
        {tr("STYLE"), entry.styleName},
        {tr("CLEANUP MODEL"), entry.modelUsed ? entry.cleanupModelName.value_or(tr("On-device model"))
                                             : tr("Original transcript")},
        {tr("TOTAL TOKENS"), entry.totalTokens ? QString::number(*entry.totalTokens) : tr("Not available")},
        {tr("TOKENS / SECOND"),
         entry.tokensPerSecond ? QString::number(*entry.tokensPerSecond, 'f', 1) : tr("Not available")},
    };
}

EntryDetailsDialog::EntryDetailsDialog(AppController &controller, HistoryEntry entry, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_entry(std::move(entry)) {
    setWindowTitle(tr("Capture details"));
    setObjectName(u"entryDetails"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(theme::label(tr("Capture details"), theme::Text::title, this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setFixedWidth(680);
    auto *body = new QVBoxLayout(content);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(14);
    const auto list = fields(m_entry);
    for (qsizetype index = 0; index < list.size(); ++index) {
        auto *field = new QVBoxLayout;
        field->setSpacing(2);
        field->addWidget(theme::label(list[index].first, theme::Text::label, content));
        QLabel *value = theme::label(list[index].second, theme::Text::bold, content);
        value->setObjectName(u"field-"_s + list[index].first);
        value->setWordWrap(true);
        value->setFixedWidth(180);
        value->setMaximumHeight(value->fontMetrics().lineSpacing() * 2 + 2);
        field->addWidget(value);
        grid->addLayout(field, int(index / 3), int(index % 3));
    }
    body->addLayout(grid);
    body->addSpacing(8);
    body->addWidget(theme::divider(content));
    body->addWidget(theme::label(tr("ORIGINAL TRANSCRIPTION"), theme::Text::label, content));
    QLabel *raw = theme::label(m_entry.rawTranscript.isEmpty() ? tr("No text available.") : m_entry.rawTranscript,
                               theme::Text::body, content);
    raw->setObjectName(u"rawTranscript"_s);
    raw->setTextFormat(Qt::PlainText);
    raw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->addWidget(raw);
    if (!m_entry.finalText.isEmpty()) {
        QLabel *cleanedLabel = theme::label(tr("CLEANED TEXT"), theme::Text::label, content);
        cleanedLabel->setProperty("tone", u"accent"_s);
        body->addWidget(cleanedLabel);
        QLabel *cleaned = theme::label(m_entry.finalText, theme::Text::body, content);
        cleaned->setObjectName(u"finalText"_s);
        cleaned->setTextFormat(Qt::PlainText);
        cleaned->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        body->addWidget(cleaned);
    }
    body->addStretch();
    scroll->setWidget(content);
    scroll->setMinimumWidth(700);
    scroll->setMinimumHeight(360);
    layout->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    if (m_entry.audioPath) {
        auto *play = new QPushButton(theme::icon(theme::Icon::play), tr("Play audio"), this);
        theme::setButtonKind(play, theme::Button::outlined);
        play->setAutoDefault(false);
        connect(play, &QPushButton::clicked, this, [this] { playEntryAudio(m_controller, m_entry, this); });
        actions->addWidget(play);
    }
    auto *copy = new QPushButton(theme::icon(theme::Icon::copy), tr("Copy original"), this);
    theme::setButtonKind(copy, theme::Button::outlined);
    copy->setAutoDefault(false);
    copy->setEnabled(!m_entry.rawTranscript.isEmpty());
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_entry.rawTranscript); });
    actions->addWidget(copy);
    auto *done = new QPushButton(tr("Done"), this);
    theme::setButtonKind(done, theme::Button::filled);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(done);
    layout->addLayout(actions);
}

}  // namespace quillory::ui
