#include "ui/onboarding/OnboardingView.h"

#include "channel/Wording.h"
#include "controller/AppController.h"
#include "ui/Detached.h"
#include "ui/Motion.h"
#include "ui/Theme.h"
#include "ui/onboarding/PermissionCard.h"
#include "ui/onboarding/RecognizerStep.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

QWidget *sidePill(theme::Icon icon, const QString &text, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *mark = new QLabel(row);
    mark->setPixmap(theme::icon(icon).pixmap(16, 16));
    layout->addWidget(mark);
    layout->addWidget(theme::pill(text, theme::Tone::accent, row));
    layout->addStretch();
    return row;
}

// Decoration only: the four stages a capture goes through.
QWidget *pipelineIllustration(QWidget *parent) {
    QFrame *box = theme::panel(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(0);
    struct Stage {
        theme::Icon icon;
        QString title;
        QString caption;
    };
    const QList<Stage> stages = {
        {theme::Icon::microphone, OnboardingView::tr("Capture"), OnboardingView::tr("Saved audio")},
        {theme::Icon::waveform, OnboardingView::tr("Transcribe"),
         OnboardingView::tr("Parakeet or %1").arg(wording::systemRecognizerName())},
        {theme::Icon::sparkle, OnboardingView::tr("Polish"), OnboardingView::tr("Optional local model")},
        {theme::Icon::keyboard, OnboardingView::tr("Insert"), OnboardingView::tr("Your active field")}};
    for (qsizetype index = 0; index < stages.size(); ++index) {
        const Stage &stage = stages[index];
        QFrame *row = theme::panel(box);
        if (index == 2) row->setProperty("tone", u"accent"_s);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 8, 12, 8);
        auto *tile = new QLabel(row);
        tile->setPixmap(theme::icon(stage.icon).pixmap(24, 24));
        rowLayout->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(theme::label(stage.title, theme::Text::bold, row));
        texts->addWidget(theme::label(stage.caption, theme::Text::caption, row));
        rowLayout->addLayout(texts, 1);
        layout->addWidget(row);
        if (index + 1 < stages.size()) {
            auto *joint = new QFrame(box);
            joint->setProperty("role", u"divider"_s);
            joint->setFixedSize(2, 14);
            layout->addWidget(joint, 0, Qt::AlignHCenter);
        }
    }
    box->setAccessibleName(OnboardingView::tr("Capture, transcribe, polish, insert"));
    return box;
}

// A holder whose key caps follow a shortcut.
QWidget *keysHolder(QWidget *parent) {
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    return holder;
}

void showKeys(QWidget *holder, const QStringList &caps) {
    if (holder->property("caps").toStringList() == caps && holder->layout()->count() > 0) return;
    while (QLayoutItem *item = holder->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    holder->layout()->addWidget(theme::keyCaps(caps, holder));
    holder->setProperty("caps", caps);
}

}  // namespace

OnboardingView::OnboardingView(AppController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 28, 40, 28);
    layout->setSpacing(20);

    auto *header = new QHBoxLayout;
    header->addWidget(theme::brandMark(30, this));
    header->addWidget(theme::label(u"QUILLORY"_s, theme::Text::label, this));
    header->addStretch();
    for (int index = 0; index < stepCount; ++index) {
        auto *bar = new QFrame(this);
        bar->setFixedHeight(6);
        bar->setProperty("role", u"stepBar"_s);
        header->addWidget(bar);
        m_stepBars << bar;
    }
    layout->addLayout(header);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildWelcome());
    m_pages->addWidget(buildChecks());
    m_recognizer = new RecognizerStep(m_controller, this);
    m_pages->addWidget(m_recognizer);
    m_pages->addWidget(buildReady());
    layout->addWidget(m_pages, 1);

    auto *footer = new QHBoxLayout;
    m_back = new QPushButton(theme::icon(theme::Icon::back), tr("Back"), this);
    theme::setButtonKind(m_back, theme::Button::text);
    footer->addWidget(m_back);
    footer->addStretch();
    m_recognizerHint = theme::label(QString(), theme::Text::secondary, this);
    m_recognizerHint->setObjectName(u"recognizerHint"_s);
    footer->addWidget(m_recognizerHint, 1);
    m_primary = new QPushButton(this);
    m_primary->setObjectName(u"onboardingPrimary"_s);
    m_primary->setMinimumSize(160, 48);
    m_primary->setLayoutDirection(Qt::RightToLeft);  // the arrow after the text
    theme::setButtonKind(m_primary, theme::Button::filled);
    m_primary->setDefault(true);
    footer->addWidget(m_primary);
    layout->addLayout(footer);

    connect(m_back, &QPushButton::clicked, this, [this] { goTo(m_step - 1); });
    connect(m_primary, &QPushButton::clicked, this, &OnboardingView::advance);
    connect(&m_controller, &AppController::changed, this, &OnboardingView::update);
    m_refresh.setInterval(2000);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (m_step == checks && !m_controller.terminating()) {
            startAction(m_controller.refreshPermissions(), "Refreshing the permissions failed:");
        }
    });
    m_refresh.start();
    goTo(welcome);
}

QWidget *OnboardingView::buildWelcome() {
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    layout->setSpacing(40);
    auto *left = new QVBoxLayout;
    left->addStretch();
    left->addWidget(sidePill(theme::Icon::lock, tr("Private by design"), page));
    left->addWidget(theme::label(tr("Speak naturally.\nKeep every thought."), theme::Text::headline, page));
    left->addWidget(theme::label(tr("Quillory turns speech into text on this computer: hold a shortcut in any "
                                    "application, speak, release, and the words are typed where you were. Dictate "
                                    "anywhere or capture an audio note for later; nothing you say leaves this "
                                    "computer."),
                                 theme::Text::body, page));
    left->addStretch();
    layout->addLayout(left, 6);
    layout->addWidget(pipelineIllustration(page), 4, Qt::AlignVCenter);
    return page;
}

QWidget *OnboardingView::buildChecks() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(theme::label(tr("What Quillory uses on this computer"), theme::Text::title, page));
    layout->addWidget(theme::label(tr("Nothing here is granted in a dialog: Quillory looks for each part itself and "
                                      "looks again every two seconds."),
                                   theme::Text::secondary, page));
    layout->addSpacing(12);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    const QString package = wording::systemRecognizerPackage();
    const QList<PermissionCard::Content> contents = {
        {theme::Icon::microphone, tr("Microphone"),
         tr("Records your voice from the default input of PulseAudio or PipeWire and keeps the audio clip on this "
            "computer."),
         tr("No microphone was found. Connect one, or choose it as the input in the sound settings."), tr("Required"),
         u"microphone"_s},
        {theme::Icon::waveform, tr("Speech Recognition"),
         tr("%1's English model is installed, so dictation works at once, without a download.")
             .arg(wording::systemRecognizerName()),
         tr("%1's English model is missing: install the Debian package %2, or download Parakeet on the next step.")
             .arg(wording::systemRecognizerName(), package),
         tr("For %1").arg(wording::systemRecognizerName()), u"speech"_s},
        {theme::Icon::keyboard, tr("Typing into other apps"),
         tr("Types the final text into the window that was active when dictation began, through XTest."),
         tr("This display has no XTest, so the text is left on the clipboard for you to paste."),
         tr("Needed for auto-insert"), u"accessibility"_s},
    };
    for (const PermissionCard::Content &content : contents) {
        auto *card = new PermissionCard(m_controller, content, page);
        cards->addWidget(card, 1);
        m_cards << card;
    }
    layout->addLayout(cards);
    m_hint = new QWidget(page);
    auto *hint = new QHBoxLayout(m_hint);
    hint->setContentsMargins(0, 8, 0, 0);
    auto *mark = new QLabel(m_hint);
    mark->setPixmap(theme::icon(theme::Icon::info).pixmap(16, 16));
    hint->addWidget(mark);
    hint->addWidget(theme::label(tr("Connect a microphone to continue."), theme::Text::secondary, m_hint), 1);
    layout->addWidget(m_hint);
    layout->addStretch();
    return page;
}

QWidget *OnboardingView::buildReady() {
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    layout->setSpacing(40);
    auto *left = new QVBoxLayout;
    left->addStretch();
    left->addWidget(sidePill(theme::Icon::check, tr("Setup complete"), page));
    left->addWidget(theme::label(tr("Quillory keeps running\nin the system tray."), theme::Text::headline, page));
    left->addWidget(theme::label(tr("You can close the window and keep dictating; the tray icon, or starting "
                                    "Quillory again, brings it back. Every completed capture appears in the local "
                                    "history library."),
                                 theme::Text::body, page));
    left->addStretch();
    layout->addLayout(left, 6);

    QFrame *box = theme::panel(page);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(22, 18, 22, 18);
    const auto shortcutRow = [box](QWidget *keys, const QString &caption) {
        auto *row = new QHBoxLayout;
        row->addWidget(keys);
        row->addSpacing(10);
        row->addWidget(theme::label(caption, theme::Text::secondary, box), 1);
        return row;
    };
    m_dictationKeys = keysHolder(box);
    m_dictationKeys->setObjectName(u"dictationKeys"_s);
    rows->addLayout(shortcutRow(m_dictationKeys, tr("Hold to dictate into any app")));
    rows->addWidget(theme::divider(box));
    m_noteKeys = keysHolder(box);
    m_noteKeys->setObjectName(u"noteKeys"_s);
    rows->addLayout(shortcutRow(m_noteKeys, tr("Hold to capture a voice note")));
    rows->addWidget(theme::divider(box));
    auto *style = new QHBoxLayout;
    auto *sparkle = new QLabel(box);
    sparkle->setPixmap(theme::icon(theme::Icon::sparkle).pixmap(22, 22));
    style->addWidget(sparkle);
    auto *texts = new QVBoxLayout;
    m_styleLine = theme::label(QString(), theme::Text::bold, box);
    m_styleLine->setObjectName(u"styleLine"_s);
    texts->addWidget(m_styleLine);
    m_styleCaption = theme::label(QString(), theme::Text::secondary, box);
    texts->addWidget(m_styleCaption);
    style->addLayout(texts, 1);
    rows->addLayout(style);
    layout->addWidget(box, 4, Qt::AlignVCenter);
    return page;
}

void OnboardingView::goTo(int step) {
    m_step = std::clamp(step, 0, stepCount - 1);
    qCDebug(lcWindow, "Onboarding step %d of %d", m_step + 1, stepCount);
    motion::crossFade(m_pages, m_step, std::chrono::milliseconds(260));
    for (int index = 0; index < m_stepBars.size(); ++index) {
        QFrame *bar = m_stepBars[index];
        motion::resizeWidth(bar, index == m_step ? 28 : 8, std::chrono::milliseconds(220));
        bar->setProperty("tone", index == m_step ? u"accent"_s : QString());
        bar->style()->unpolish(bar);
        bar->style()->polish(bar);
    }
    m_back->setVisible(m_step > welcome);
    m_primary->setText(m_step == ready ? tr("Enter Quillory") : tr("Continue"));
    m_primary->setIcon(theme::icon(m_step == ready ? theme::Icon::check : theme::Icon::forward));
    update();
    focusFirstAction();
}

void OnboardingView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    focusFirstAction();
}

// Each step starts with the focus on what it asks of the user, so that Space
// or Enter goes through the onboarding.
void OnboardingView::focusFirstAction() {
    QWidget *first = m_step == recognizer ? m_recognizer->firstAction() : nullptr;
    if (!first && m_primary->isEnabled()) first = m_primary;
    if (first) first->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::advance() {
    switch (m_step) {
    case recognizer:
        // From here on a relaunch skips the onboarding; the screen stays.
        startAction(m_controller.checkpointOnboardingCompletion(), "Saving the onboarding flag failed:");
        goTo(ready);
        break;
    case ready: startAction(m_controller.finishOnboarding(), "Finishing the onboarding failed:"); break;
    default: goTo(m_step + 1); break;
    }
}

void OnboardingView::update() {
    const PermissionSnapshot &permissions = m_controller.permissions();
    m_cards[0]->setStatus(permissions.microphone);
    m_cards[1]->setStatus(permissions.speech);
    m_cards[2]->setStatus(permissions.accessibility);
    m_hint->setVisible(!permissions.microphoneReady());
    m_primary->setEnabled(m_step != checks || permissions.microphoneReady());

    m_recognizer->update();
    m_recognizerHint->setText(tr("Without a recognizer nothing can be transcribed yet; Parakeet can also be "
                                 "downloaded later in Settings."));
    m_recognizerHint->setVisible(m_step == recognizer && !m_recognizer->hasRecognizer());

    const AppSettings &settings = m_controller.settings();
    showKeys(m_dictationKeys, settings.dictationShortcut.keyCaps());
    showKeys(m_noteKeys, settings.noteShortcut.keyCaps());
    if (m_controller.cleansCaptures()) {
        m_styleLine->setText(tr("%1 cleanup").arg(m_controller.selectedStyle().name));
        m_styleCaption->setText(tr("You can create custom prompts later"));
    } else {
        m_styleLine->setText(tr("Typed as recognized"));
        m_styleCaption->setText(tr("Download a cleanup model in Settings to polish transcripts on this computer"));
    }

    // Once a recognizer is chosen, Continue is what comes next.
    const QString chosen = m_recognizer->hasRecognizer() ? settings.transcriptionModelId : QString();
    if (chosen != m_chosenRecognizer) {
        m_chosenRecognizer = chosen;
        if (m_step == recognizer && !chosen.isEmpty()) m_primary->setFocus(Qt::OtherFocusReason);
        qCDebug(lcWindow).noquote() << u"Onboarding recognizer:"_s << (chosen.isEmpty() ? u"none"_s : chosen);
    }
}

}  // namespace quillory::ui
