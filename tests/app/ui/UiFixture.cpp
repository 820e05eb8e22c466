#include "UiFixture.h"

#include "history/HistoryStore.h"
#include "preferences/PreferencesStore.h"
#include "quillory/AppPaths.h"
#include "support/Await.h"
#include "support/ModelFixtures.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace quillory::test {

UiFixture::UiFixture() {
    grant(u"authorized"_s, u"authorized"_s, u"authorized"_s);
    host.answer(u"isParakeetModelInstalled"_s, Value(false));
    host.answer(u"availableStorage"_s, Value(qint64(1) << 40));
    QDir().mkpath(recordings());
}

void UiFixture::TearDown() {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != m_root.get() && top->isVisible()) top->close();
    }
    m_root.reset();
    if (m_controller) await(m_controller->prepareForTermination());
    processEvents();
}

void UiFixture::grant(const QString &microphone, const QString &speech, const QString &accessibility) {
    const ValueMap snapshot{{u"microphone"_s, microphone}, {u"speech"_s, speech}, {u"accessibility"_s, accessibility},
                            {u"foundationModel"_s, u"unsupportedOS"_s}};
    host.answer(u"bootstrap"_s, Value(snapshot));
    host.answer(u"permissionStatus"_s, Value(snapshot));
}

void UiFixture::storeEntries(const QList<HistoryEntry> &entries) {
    HistoryStore store(HistoryStore::databasePathIn(support()));
    await(store.initialize());
    for (const HistoryEntry &entry : entries) await(store.insert(entry));
    await(store.close());
}

void UiFixture::storeOnboardingComplete() {
    PreferencesStore preferences(preferencesPath());
    await(preferences.setOnboardingComplete());
}

void UiFixture::storeSettings(const std::function<void(AppSettings &)> &change) {
    PreferencesStore preferences(preferencesPath());
    AppSettings settings = await(preferences.loadSettings());
    change(settings);
    await(preferences.saveSettings(settings));
}

QString UiFixture::recording(const QString &name) {
    const QString path = recordings() + u'/' + name;
    writeBytes(path, QByteArray("RIFF") + QByteArray(3200, '\0'));
    return path;
}

void UiFixture::start(AppControllerOptions options) {
    options.supportDirectory = support();
    options.preferencesFile = preferencesPath();
    options.llamaServerPath = AppPaths::llamaServerProgram();
    options.phaseFallbackDelay = std::chrono::milliseconds(300);
    options.permissionRequestSettle = std::chrono::milliseconds(10);
    m_controller = std::make_unique<AppController>(host.libraryMessenger(), std::move(options));
    m_root = std::make_unique<ui::RootWidget>(*m_controller);
    m_root->resize(1180, 800);
    m_root->show();
    // A loaded machine can keep the window manager busy for seconds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_root.get(), 30'000));
    EXPECT_EQ(m_root->screen(), ui::RootWidget::Screen::launch);
    await(m_controller->initialize());
    processEvents();
}

QString UiFixture::textOf(QObject *object) {
    if (auto *button = qobject_cast<QAbstractButton *>(object)) return button->text();
    if (auto *label = qobject_cast<QLabel *>(object)) return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(object)) return edit->text();
    return {};
}

void UiFixture::click(QWidget *widget) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << textOf(widget).toStdString();
    QTest::mouseClick(widget, Qt::LeftButton);
    processEvents();
}

void UiFixture::waitFor(const std::function<bool()> &condition) const {
    ASSERT_TRUE(waitUntil(condition, 10'000));
}

void UiFixture::screenshot(QWidget *widget, const QString &name) {
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    processEvents();
    EXPECT_TRUE(widget->grab().save(QStringLiteral(SCREENSHOT_DIR) + u'/' + name + u".png"_s));
}

HistoryEntry historyEntry(const QString &id, const QString &text, int daysAgo, QTime time, CaptureKind kind,
                          std::optional<QString> audio) {
    HistoryEntry entry;
    entry.id = id;
    const QDateTime local(QDate::currentDate().addDays(-daysAgo), time);
    entry.createdAt = DateTime::fromMicrosecondsSinceEpoch(local.toMSecsSinceEpoch() * 1000);
    entry.kind = kind;
    entry.audioPath = std::move(audio);
    entry.rawTranscript = u"um "_s + text;
    entry.finalText = text;
    entry.styleId = u"clear"_s;
    entry.styleName = u"Clear"_s;
    entry.durationMs = 4200;
    entry.transcriptionDurationMs = 640;
    entry.cleanupDurationMs = 1250;
    entry.modelUsed = true;
    return entry;
}

}  // namespace quillory::test
