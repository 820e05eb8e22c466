#include "ui/history/HistoryPage.h"

#include "controller/AppController.h"
#include "ui/Theme.h"
#include "ui/history/CaptureButton.h"
#include "ui/history/CaptureStatusBanner.h"
#include "ui/history/EntryActions.h"
#include "ui/history/EntryDetailsDialog.h"
#include "ui/history/HistoryCardDelegate.h"
#include "ui/history/HistoryFormat.h"
#include "ui/history/HistoryListModel.h"
#include "ui/workspace/PageHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

QWidget *chip(theme::Icon icon, QLabel **text, QWidget *parent) {
    QFrame *box = theme::panel(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 6, 12, 6);
    auto *mark = new QLabel(box);
    mark->setPixmap(theme::icon(icon).pixmap(16, 16));
    layout->addWidget(mark);
    *text = theme::label(QString(), theme::Text::secondary, box);
    (*text)->setWordWrap(false);
    layout->addWidget(*text);
    return box;
}

// Resizing or another font changes how many lines each card needs.
class CardListView : public QListView {
public:
    using QListView::QListView;

protected:
    void resizeEvent(QResizeEvent *event) override {
        QListView::resizeEvent(event);
        scheduleDelayedItemsLayout();
    }
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::FontChange) {
            if (auto *cards = qobject_cast<HistoryCardDelegate *>(itemDelegate())) cards->forgetMeasurements();
            scheduleDelayedItemsLayout();
        }
        QListView::changeEvent(event);
    }
};

}  // namespace

HistoryPage::HistoryPage(AppController &controller, std::optional<CaptureKind> kind, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_kind(kind) {
    const bool notes = kind == CaptureKind::note;
    setObjectName(notes ? u"notesPage"_s : u"archivePage"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 0);
    layout->setSpacing(16);

    m_header = notes ? new PageHeader(tr("AUDIO NOTEBOOK"), tr("Notes worth keeping"), this)
                     : new PageHeader(tr("LOCAL VOICE HISTORY"), tr("Your voice archive"), this);
    if (notes) m_header->setSubtitle(tr("Capture a thought and keep its original transcript and audio together."));
    for (CaptureKind buttonKind : {CaptureKind::dictation, CaptureKind::note}) {
        auto *button = new CaptureButton(controller, buttonKind, true, notes && buttonKind == CaptureKind::note, this);
        m_header->addControl(button);
        m_captureButtons << button;
    }
    layout->addWidget(m_header);

    m_banner = new CaptureStatusBanner(controller, this);
    layout->addWidget(m_banner);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"search"_s);
    m_search->setPlaceholderText(tr("Search original transcripts…"));
    m_search->setAccessibleName(tr("Search"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(theme::icon(theme::Icon::search), QLineEdit::LeadingPosition);
    m_search->setText(controller.searchQuery());
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_controller.setSearchQuery(text); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() && !m_controller.searchQuery().isEmpty()) m_controller.setSearchQuery(text);
    });
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(chip(theme::Icon::waveform, &m_count, this));
    m_count->setObjectName(u"itemCount"_s);
    searchRow->addWidget(chip(theme::Icon::storage, &m_audioChip, this));
    layout->addLayout(searchRow);

    m_body = new QStackedWidget(this);
    m_list = new CardListView(m_body);
    m_list->setObjectName(u"historyList"_s);
    m_list->setAccessibleName(notes ? tr("Audio notes") : tr("Voice archive"));
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setCursor(Qt::PointingHandCursor);
    // A long history is laid out in batches, so that the first cards paint at once.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(64);
    m_model = new HistoryListModel(this);
    m_list->setModel(m_model);
    m_delegate = new HistoryCardDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    connect(m_model, &HistoryListModel::historyReplaced, m_delegate, &HistoryCardDelegate::forgetMeasurements);
    m_body->addWidget(m_list);
    m_empty = buildEmptyState();
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    connect(m_delegate, &HistoryCardDelegate::cardClicked, this, &HistoryPage::openDetails);
    connect(m_list, &QListView::activated, this, &HistoryPage::openDetails);
    connect(m_delegate, &HistoryCardDelegate::buttonClicked, this,
            [this](const QModelIndex &index, HistoryCardDelegate::Button button) {
                const HistoryEntry entry = m_model->entry(index.row());
                switch (button) {
                case HistoryCardDelegate::Button::play: playEntryAudio(m_controller, entry, this); break;
                case HistoryCardDelegate::Button::remove: confirmDeleteEntry(m_controller, entry, this); break;
                case HistoryCardDelegate::Button::copy: copyEntryText(entry); break;
                }
            });
    // The card's buttons, from the keyboard, on the focused card.
    const auto onCurrent = [this](QKeySequence keys, HistoryCardDelegate::Button button) {
        auto *shortcut = new QShortcut(keys, m_list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, button] {
            const QModelIndex index = m_list->currentIndex();
            if (index.isValid() && HistoryCardDelegate::isEnabled(index, button)) {
                Q_EMIT m_delegate->buttonClicked(index, button);
            }
        });
    };
    onCurrent(QKeySequence(Qt::Key_Space), HistoryCardDelegate::Button::play);
    onCurrent(QKeySequence(Qt::Key_Delete), HistoryCardDelegate::Button::remove);
    onCurrent(QKeySequence::Copy, HistoryCardDelegate::Button::copy);

    setTabOrder(m_captureButtons[0], m_captureButtons[1]);
    setTabOrder(m_captureButtons[1], m_search);
    setTabOrder(m_search, m_list);

    connect(&m_controller, &AppController::changed, this, &HistoryPage::update);
    update();
}

QWidget *HistoryPage::buildEmptyState() {
    const bool notes = m_kind == CaptureKind::note;
    auto *page = new QWidget(m_body);
    page->setObjectName(u"emptyState"_s);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    QFrame *tile = theme::panel(page);
    tile->setFixedSize(64, 64);
    auto *tileLayout = new QVBoxLayout(tile);
    auto *mark = new QLabel(tile);
    mark->setPixmap(theme::icon(notes ? theme::Icon::note : theme::Icon::waveform).pixmap(28, 28));
    tileLayout->addWidget(mark, 0, Qt::AlignCenter);
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    layout->addWidget(theme::label(notes ? tr("Capture your first audio note") : tr("Your voice archive is quiet"),
                                   theme::Text::sectionTitle, page),
                      0, Qt::AlignHCenter);
    m_emptyText = theme::label(QString(), theme::Text::secondary, page);
    m_emptyText->setObjectName(u"emptyText"_s);
    m_emptyText->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    m_emptyButton = new CaptureButton(m_controller, notes ? CaptureKind::note : CaptureKind::dictation, false, false,
                                      page);
    layout->addWidget(m_emptyButton, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

void HistoryPage::update() {
    const AppController &controller = m_controller;
    const bool notes = m_kind == CaptureKind::note;
    if (!notes && m_countedGeneration != controller.entriesGeneration()) {
        m_countedGeneration = controller.entriesGeneration();
        m_header->setSubtitle(tr("%1 captures · %2 words · %3 recorded").arg(controller.entries().size())
                                  .arg(controller.totalWords())
                                  .arg(formatDuration(controller.totalAudio().count())));
    }
    for (CaptureButton *button : m_captureButtons) button->update();
    m_emptyButton->update();
    m_emptyButton->setVisible(!controller.isRecording());
    m_banner->update();
    m_audioChip->setText(controller.settings().keepAudio ? tr("Audio kept") : tr("Text only"));
    const AppSettings &settings = controller.settings();
    m_emptyText->setText(notes
                             ? tr("Hold %1 anywhere to record, or start here.").arg(settings.noteShortcut.displayName())
                             : tr("Hold %1 in any app to dictate.").arg(settings.dictationShortcut.displayName()));
    if (m_search->text() != controller.searchQuery() && !m_search->hasFocus()) m_search->setText(controller.searchQuery());

    const std::pair<quint64, QString> shown{controller.entriesGeneration(), controller.searchQuery()};
    if (m_shown != shown) {
        m_shown = shown;
        m_model->setSelection(controller.entriesFor(m_kind), controller.entriesGeneration());
        m_count->setText(tr("%1 items").arg(m_model->rowCount()));
        m_body->setCurrentWidget(m_model->rowCount() > 0 ? static_cast<QWidget *>(m_list) : m_empty);
    }
}

void HistoryPage::openDetails(const QModelIndex &index) {
    if (!index.isValid()) return;
    auto *dialog = new EntryDetailsDialog(m_controller, m_model->entry(index.row()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace quillory::ui
