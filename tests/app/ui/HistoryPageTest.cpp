// The workspace's history pages: formats, day groups, search, cards and their
// buttons, the details dialog, the confirmations, and the capture controls.
#include "UiFixture.h"
#include "support/Await.h"
#include "support/CaseName.h"
#include "ui/Theme.h"
#include "ui/history/CaptureStatusBanner.h"
#include "ui/history/EntryDetailsDialog.h"
#include "ui/history/HistoryCardDelegate.h"
#include "ui/history/HistoryFormat.h"
#include "ui/history/HistoryListModel.h"
#include "ui/history/HistoryPage.h"
#include "ui/workspace/PageHeader.h"
#include "ui/workspace/Sidebar.h"
#include "ui/workspace/WorkspaceView.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace quillory;
using namespace quillory::test;
using namespace Qt::StringLiterals;
using Button = ui::HistoryCardDelegate::Button;

namespace {

// ---- formats

struct FormatCase {
    const char *name;
    QString actual;
    QString expected;
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, ReadAsTheUserExpects) { EXPECT_EQ(GetParam().actual, GetParam().expected); }

const QDate kToday(2025, 3, 6);

INSTANTIATE_TEST_SUITE_P(
    History, Formats,
    ::testing::Values(
        FormatCase{"underAMinuteInSeconds", ui::formatDuration(59'999), u"59s"_s},
        FormatCase{"aMinute", ui::formatDuration(60'000), u"1:00"_s},
        FormatCase{"minutesAreNotSplitIntoHours", ui::formatDuration(3'725'000), u"62:05"_s},
        FormatCase{"processingUnderASecond", ui::formatProcessingDuration(999), u"999ms"_s},
        FormatCase{"processingASecond", ui::formatProcessingDuration(1'000), u"1.00s"_s},
        FormatCase{"processingRounded", ui::formatProcessingDuration(1'254), u"1.25s"_s},
        FormatCase{"midnight", ui::formatTime(QDateTime(kToday, QTime(0, 0))), u"12:00 AM"_s},
        FormatCase{"morning", ui::formatTime(QDateTime(kToday, QTime(9, 5))), u"9:05 AM"_s},
        FormatCase{"noon", ui::formatTime(QDateTime(kToday, QTime(12, 10))), u"12:10 PM"_s},
        FormatCase{"afternoon", ui::formatTime(QDateTime(kToday, QTime(13, 7))), u"1:07 PM"_s},
        FormatCase{"today", ui::dayLabel(kToday, kToday), u"Today"_s},
        FormatCase{"yesterday", ui::dayLabel(kToday.addDays(-1), kToday), u"Yesterday"_s},
        FormatCase{"twoDaysAgo", ui::dayLabel(QDate(2025, 3, 4), kToday), u"Mar 4, 2025"_s},
        FormatCase{"lastYear", ui::dayLabel(QDate(2024, 12, 31), kToday), u"Dec 31, 2024"_s}),
    CaseName());

// ---- the pages

class HistoryPageTest : public UiFixture {
protected:
    void SetUp() override { storeOnboardingComplete(); }

    ui::WorkspaceView *workspace() { return root().findChild<ui::WorkspaceView *>(); }
    ui::HistoryPage *page() { return qobject_cast<ui::HistoryPage *>(workspace()->currentPage()); }
    QStringList rows() {
        QStringList texts;
        for (int row = 0; row < page()->model()->rowCount(); ++row) {
            texts << page()->model()->index(row).data(ui::HistoryListModel::ShownTextRole).toString();
        }
        return texts;
    }
    int rowOf(const QString &text) { return int(rows().indexOf(text)); }
    QRect cardOf(int row) {
        const QModelIndex index = page()->model()->index(row);
        page()->list()->scrollTo(index);
        const bool heading = !index.data(ui::HistoryListModel::DayHeadingRole).toString().isEmpty();
        return ui::HistoryCardDelegate::cardRect(page()->list()->visualRect(index), heading);
    }
    // Moves onto the card, as the user does, and clicks the point.
    void clickOnCard(int row, const QPoint &point) {
        QWidget *viewport = page()->list()->viewport();
        QTest::mouseMove(viewport, cardOf(row).center());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        processEvents();
    }
    void clickCardButton(int row, Button button) {
        clickOnCard(row, ui::HistoryCardDelegate::buttonRect(cardOf(row), button).center());
    }
    void search(const QString &text) {
        QLineEdit *field = page()->searchField();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        processEvents();
    }
    void send(ValueMap event) {
        const protocol::CapturePhase before = controller().phase();
        host.sendEvent(event);
        waitFor([&] { return controller().phase() != before; });
        processEvents();
    }
};

TEST_F(HistoryPageTest, GroupsCardsByDayAndSearchNarrowsTheListButNotTheTotals) {
    storeEntries({historyEntry(u"a"_s, u"Buy oat milk on the way home"_s, 0, QTime(0, 1)),
                  historyEntry(u"b"_s, u"Draft the quarterly budget email"_s, 0, QTime(0, 0, 30)),
                  historyEntry(u"c"_s, u"Milk the cow, says the farmer"_s, 1, QTime(23, 59), CaptureKind::note),
                  historyEntry(u"d"_s, u"Call the dentist about Thursday"_s, 3, QTime(12, 0), CaptureKind::note)});
    start();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->objectName(), u"archivePage"_s);
    QStringList headings;
    for (int row = 0; row < 4; ++row) {
        headings << page()->model()->index(row).data(ui::HistoryListModel::DayHeadingRole).toString();
    }
    EXPECT_EQ(headings, QStringList({u"TODAY"_s, QString(), u"YESTERDAY"_s,
                                     ui::dayLabel(QDate::currentDate().addDays(-3), QDate::currentDate()).toUpper()}));
    EXPECT_EQ(page()->countChip()->text(), u"4 items"_s);
    EXPECT_EQ(page()->header()->subtitle()->text(), u"4 captures · 23 words · 16s recorded"_s);
    EXPECT_EQ(workspace()->sidebar()->notesCount()->text(), u"2"_s);
    screenshot(&root(), u"archive"_s);

    search(u"  MILK "_s);
    EXPECT_EQ(rows(), QStringList({u"Buy oat milk on the way home"_s, u"Milk the cow, says the farmer"_s}));
    EXPECT_EQ(page()->countChip()->text(), u"2 items"_s);
    EXPECT_EQ(workspace()->sidebar()->notesCount()->text(), u"1"_s);

    search(u"zebra"_s);
    EXPECT_TRUE(page()->emptyState()->isVisible());
    EXPECT_NE(find<QLabel>(u"Your voice archive is quiet"_s), nullptr);
    EXPECT_EQ(page()->header()->subtitle()->text(), u"4 captures · 23 words · 16s recorded"_s);
    EXPECT_FALSE(workspace()->sidebar()->notesCount()->isVisible());

    search(QString());
    click(workspace()->sidebar()->item(AppSection::notes));
    ASSERT_EQ(page()->objectName(), u"notesPage"_s);
    EXPECT_EQ(rows(), QStringList({u"Milk the cow, says the farmer"_s, u"Call the dentist about Thursday"_s}));
    screenshot(&root(), u"notes"_s);
}

struct DeleteCase {
    const char *name;
    QString answer;
    bool removed;
};

class DeletingACard : public HistoryPageTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeletingACard, AsksFirstAndThenRemovesTheRowAndItsRecording) {
    const QString wav = recording(u"voice-1.wav"_s);
    storeEntries({historyEntry(u"keep"_s, u"Keep this one"_s, 0, QTime(8, 0)),
                  historyEntry(u"gone"_s, u"Delete this one"_s, 0, QTime(9, 0), CaptureKind::dictation, wav)});
    start();
    clickCardButton(rowOf(u"Delete this one"_s), Button::remove);
    auto *box = dialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), u"Delete this capture?"_s);
    EXPECT_EQ(box->informativeText(),
              u"Its transcript, cleaned text, and retained audio clip will be permanently removed."_s);
    click(find(GetParam().answer));
    if (GetParam().removed) {
        waitFor([&] { return rows() == QStringList{u"Keep this one"_s}; });
        EXPECT_FALSE(QFileInfo::exists(wav));
    } else {
        EXPECT_EQ(rows().size(), 2);
        EXPECT_TRUE(QFileInfo::exists(wav));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DeletingACard,
                         ::testing::Values(DeleteCase{"cancelKeepsIt", u"Cancel"_s, false},
                                           DeleteCase{"deleteRemovesIt", u"Delete"_s, true}),
                         CaseName());

// The list remembers each card's measured height between searches; a new capture
// moves every entry along, so the remembered heights must not stick to the places.
TEST_F(HistoryPageTest, CardsAreMeasuredAgainWhenTheHistoryChanges) {
    const QString longText = QStringList(40, u"quarterly budget review"_s).join(u' ');
    storeEntries({historyEntry(u"long"_s, longText, 0, QTime(0, 2)), historyEntry(u"short"_s, u"Call Sam"_s, 0, QTime(0, 1))});
    start();
    const auto height = [&](const QString &text) { return cardOf(rowOf(text)).height(); };
    const int shortCard = height(u"Call Sam"_s);
    ASSERT_GT(height(longText), shortCard);

    search(u"call"_s);  // the short card alone, then all again: measured once each
    search(QString());
    EXPECT_GT(height(longText), shortCard);

    send({{u"phase"_s, u"complete"_s}, {u"transcript"_s, u"Buy milk"_s}});
    waitFor([&] { return rows().size() == 3; });
    processEvents();
    ASSERT_EQ(rows().first(), u"Buy milk"_s);
    EXPECT_EQ(height(u"Buy milk"_s), shortCard);
    EXPECT_EQ(height(u"Call Sam"_s), shortCard);
    EXPECT_GT(height(longText), shortCard);
}

// The focused card is tinted and the tint leaves with the focus: faded while the desktop asks
// for interface effects, at once otherwise.
class CardHighlight : public HistoryPageTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        HistoryPageTest::TearDown();
        QApplication::setEffectEnabled(Qt::UI_General, m_effectsBefore);
    }
    bool m_effectsBefore = QApplication::isEffectEnabled(Qt::UI_General);
};

TEST_P(CardHighlight, TintsTheFocusedCardAndClearsItAfterwards) {
    QApplication::setEffectEnabled(Qt::UI_General, GetParam());
    storeEntries({historyEntry(u"a"_s, u"Call Sam"_s, 0, QTime(0, 2)), historyEntry(u"b"_s, u"Buy milk"_s, 0, QTime(0, 1))});
    start();
    QWidget *viewport = page()->list()->viewport();
    const QRect first = cardOf(0);
    const QPoint blank = first.bottomRight() - QPoint(24, 4);  // inside the card, clear of text and buttons
    const auto colourAt = [&](QPoint point) {
        processEvents();
        return viewport->grab().toImage().pixel(point * viewport->devicePixelRatioF());
    };
    QTest::mouseMove(page()->searchField());  // the pointer off the cards: only the focus highlights
    const QRgb tint = ui::theme::kTint.lighter(104).rgb();
    const QRgb plain = colourAt(blank);
    ASSERT_EQ(plain, QColor(Qt::white).rgb());

    page()->list()->setFocus();
    page()->list()->setCurrentIndex(page()->model()->index(0));
    waitFor([&] { return colourAt(blank) == tint; });
    QTest::keyClick(page()->list(), Qt::Key_Down);
    waitFor([&] { return colourAt(blank) == plain; });
    const QPoint second = cardOf(1).bottomRight() - QPoint(24, 4);
    waitFor([&] { return colourAt(second) == tint; });
}

INSTANTIATE_TEST_SUITE_P(Effects, CardHighlight, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &row) { return row.param ? "On" : "Off"; });

TEST_F(HistoryPageTest, CardButtonsCopyAndReplayAndSayWhenTheAudioIsGone) {
    const QString wav = recording(u"voice-2.wav"_s);
    HistoryEntry silent = historyEntry(u"silent"_s, QString(), 0, QTime(7, 0));
    silent.rawTranscript.clear();
    storeEntries({silent, historyEntry(u"played"_s, u"Play me back"_s, 0, QTime(8, 0), CaptureKind::dictation, wav),
                  historyEntry(u"lost"_s, u"My audio is gone"_s, 0, QTime(9, 0), CaptureKind::dictation,
                               recordings() + u"/voice-missing.wav"_s)});
    start();

    clickCardButton(rowOf(u"Play me back"_s), Button::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Play me back"_s);

    clickCardButton(rowOf(u"Play me back"_s), Button::play);
    waitFor([&] { return !host.callsOf(u"playAudio"_s).isEmpty(); });
    EXPECT_EQ(host.callsOf(u"playAudio"_s).first().arguments, Value(ValueMap{{u"path"_s, wav}}));

    clickCardButton(rowOf(u"My audio is gone"_s), Button::play);
    auto *box = dialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), u"Audio not found"_s);
    EXPECT_TRUE(box->informativeText().contains(u"voice-missing.wav"_s));
    box->close();
    EXPECT_EQ(host.callsOf(u"playAudio"_s).size(), 1);

    // The card with no text: grey placeholder, nothing to copy, no audio to play.
    const QModelIndex empty = page()->model()->index(rowOf(QString()));
    EXPECT_EQ(empty.data(Qt::AccessibleTextRole).toString(), u"No speech detected"_s);
    EXPECT_FALSE(ui::HistoryCardDelegate::isEnabled(empty, Button::copy));
    EXPECT_FALSE(ui::HistoryCardDelegate::isEnabled(empty, Button::play));
}

TEST_F(HistoryPageTest, TheDetailsDialogDescribesTheCapture) {
    HistoryEntry raw = historyEntry(u"raw"_s, QString(), 0, QTime(9, 5));
    raw.rawTranscript = u"left exactly as spoken"_s;
    raw.styleId = u"none"_s;
    raw.styleName = u"None"_s;
    raw.cleanupDurationMs = 0;
    raw.modelUsed = false;
    raw.durationMs = 42'000;
    HistoryEntry cleaned = historyEntry(u"cleaned"_s, u"Cleaned text here."_s, 0, QTime(10, 0), CaptureKind::note);
    cleaned.cleanupModelName = u"Qwen3.5 2B"_s;
    cleaned.totalTokens = 240;
    cleaned.tokensPerSecond = 41.46;
    storeEntries({raw, cleaned});
    start();

    struct Expected {
        QString text;
        QMap<QString, QString> fields;
    };
    const QList<Expected> cards = {
        {u"left exactly as spoken"_s,
         {{u"TYPE"_s, u"Dictation"_s}, {u"DURATION"_s, u"42s"_s}, {u"TRANSCRIPTION"_s, u"640ms"_s},
          {u"LLM CLEANUP"_s, u"Skipped"_s}, {u"CLEANUP MODEL"_s, u"Original transcript"_s},
          {u"TOTAL TOKENS"_s, u"Not available"_s}, {u"TOKENS / SECOND"_s, u"Not available"_s}}},
        {u"Cleaned text here."_s,
         {{u"TYPE"_s, u"Voice note"_s}, {u"LLM CLEANUP"_s, u"1.25s"_s}, {u"STYLE"_s, u"Clear"_s},
          {u"CLEANUP MODEL"_s, u"Qwen3.5 2B"_s}, {u"TOTAL TOKENS"_s, u"240"_s}, {u"TOKENS / SECOND"_s, u"41.5"_s}}},
    };
    for (const Expected &card : cards) {
        SCOPED_TRACE(card.text.toStdString());
        const int row = rowOf(card.text);
        clickOnCard(row, cardOf(row).center());
        auto *details = dialog<ui::EntryDetailsDialog>();
        ASSERT_NE(details, nullptr);
        for (auto field = card.fields.cbegin(); field != card.fields.cend(); ++field) {
            auto *value = details->findChild<QLabel *>(u"field-"_s + field.key());
            ASSERT_NE(value, nullptr) << field.key().toStdString();
            EXPECT_EQ(value->text(), field.value()) << field.key().toStdString();
        }
        EXPECT_TRUE(details->findChild<QLabel *>(u"field-CAPTURED"_s)->text().endsWith(u" · "_s +
                                                                                      ui::formatTime(QDateTime(QDate::currentDate(), card.text.startsWith(u"left") ? QTime(9, 5) : QTime(10, 0)))));
        EXPECT_EQ(details->findChild<QLabel *>(u"finalText"_s) != nullptr, card.text == u"Cleaned text here."_s);
        if (card.text.startsWith(u"Cleaned")) screenshot(details, u"details"_s);
        details->accept();
        processEvents();
    }
}

TEST_F(HistoryPageTest, ClearingTheHistoryFromSettingsAsksWithTheCountThenDeletesEverything) {
    const QString wav = recording(u"voice-3.wav"_s);
    storeEntries({historyEntry(u"a"_s, u"one"_s, 0, QTime(8, 0), CaptureKind::dictation, wav),
                  historyEntry(u"b"_s, u"two"_s, 0, QTime(9, 0)), historyEntry(u"c"_s, u"three"_s, 1, QTime(9, 0))});
    start();
    click(workspace()->sidebar()->item(AppSection::settings));
    click(find(u"deleteAllHistory"_s));
    auto *box = dialog<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), u"Delete all local history?"_s);
    EXPECT_EQ(box->informativeText(),
              u"This permanently deletes 3 records and all retained audio clips. This cannot be undone."_s);
    click(find(u"Delete everything"_s));
    waitFor([&] { return controller().entries().isEmpty(); });
    EXPECT_FALSE(QFileInfo::exists(wav));
    click(workspace()->sidebar()->item(AppSection::library));
    EXPECT_TRUE(page()->emptyState()->isVisible());
}

TEST_F(HistoryPageTest, CaptureButtonsAndTheBannerFollowTheCapture) {
    start();
    auto *dictate = find<QPushButton>(u"captureDictation"_s);
    auto *note = find<QPushButton>(u"captureNote"_s);
    ASSERT_NE(dictate, nullptr);
    ASSERT_NE(note, nullptr);
    auto *banner = root().findChild<ui::CaptureStatusBanner *>();
    EXPECT_FALSE(banner->isVisible());
    click(dictate);
    waitFor([&] { return !host.callsOf(u"toggleRecording"_s).isEmpty(); });
    EXPECT_EQ(host.callsOf(u"toggleRecording"_s).first().arguments, Value(ValueMap{{u"mode"_s, u"dictation"_s}}));

    send({{u"phase"_s, u"recording"_s}, {u"mode"_s, u"dictation"_s}, {u"heldShortcut"_s, true},
          {u"transcript"_s, u"hello there"_s}});
    EXPECT_EQ(dictate->text(), u"Stop"_s);
    EXPECT_TRUE(dictate->isEnabled());
    EXPECT_FALSE(note->isEnabled());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text()->text(), u"hello there"_s);
    EXPECT_EQ(banner->hint()->text(), u"Release Left Ctrl to finish"_s);
    screenshot(&root(), u"archive-recording"_s);

    send({{u"phase"_s, u"transcribing"_s}, {u"recordingActive"_s, false}, {u"message"_s, u"Transcribing…"_s}});
    EXPECT_EQ(dictate->text(), u"Dictate"_s);
    EXPECT_FALSE(dictate->isEnabled());
    EXPECT_FALSE(note->isEnabled());
    EXPECT_EQ(banner->text()->text(), u"Transcribing…"_s);

    send({{u"phase"_s, u"error"_s}, {u"message"_s, u"The microphone is busy."_s}});
    EXPECT_EQ(banner->property("tone").toString(), u"error"_s);
    EXPECT_EQ(banner->text()->text(), u"The microphone is busy."_s);
    EXPECT_TRUE(dictate->isEnabled());
}

}  // namespace
