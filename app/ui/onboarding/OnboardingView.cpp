#include "ui/onboarding/OnboardingView.h"

#include "controller/AppController.h"
#include "ui/Detached.h"
#include "ui/Motion.h"
#include "ui/Theme.h"
#include "ui/onboarding/PermissionCard.h"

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
    const QList<Stage> stages = {{theme::Icon::microphone, u"Capture"_s, u"Saved audio"_s},
                                 {theme::Icon::waveform, u"Transcribe"_s, u"Apple Speech"_s},
                                 {theme::Icon::sparkle, u"Polish"_s, u"On-device model"_s},
                                 {theme::Icon::keyboard, u"Insert"_s, u"Your active field"_s}};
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
    box->setAccessibleName(u"Capture, transcribe, polish, insert"_s);
    return box;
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
    for (int index = 0; index < 3; ++index) {
        auto *bar = new QFrame(this);
        bar->setFixedHeight(6);
        bar->setProperty("role", u"stepBar"_s);
        header->addWidget(bar);
        m_stepBars << bar;
    }
    layout->addLayout(header);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildWelcome());
    m_pages->addWidget(buildPermissions());
    m_pages->addWidget(buildReady());
    layout->addWidget(m_pages, 1);

    auto *footer = new QHBoxLayout;
    m_back = new QPushButton(theme::icon(theme::Icon::back), u"Back"_s, this);
    theme::setButtonKind(m_back, theme::Button::text);
    footer->addWidget(m_back);
    footer->addStretch();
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
        if (m_step == 1 && !m_controller.terminating()) {
            startAction(m_controller.refreshPermissions(), "Refreshing the permissions failed:");
        }
    });
    m_refresh.start();
    goTo(0);
}

QWidget *OnboardingView::buildWelcome() {
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    layout->setSpacing(40);
    auto *left = new QVBoxLayout;
    left->addStretch();
    left->addWidget(sidePill(theme::Icon::lock, u"Private by design"_s, page));
    left->addWidget(theme::label(u"Speak naturally.\nKeep every thought."_s, theme::Text::headline, page));
    left->addWidget(theme::label(u"Quillory turns speech into polished text using Apple Speech and the on-device Apple "
                                 u"Intelligence model. Dictate anywhere or capture an audio note for later."_s,
                                 theme::Text::body, page));
    left->addStretch();
    layout->addLayout(left, 6);
    layout->addWidget(pipelineIllustration(page), 4, Qt::AlignVCenter);
    return page;
}

QWidget *OnboardingView::buildPermissions() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(theme::label(u"Three permissions, clearly explained"_s, theme::Text::title, page));
    layout->addWidget(theme::label(u"macOS controls each capability. Quillory never requests more access than the "
                                   u"workflow needs."_s,
                                   theme::Text::secondary, page));
    layout->addSpacing(12);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    const QList<PermissionCard::Content> contents = {
        {theme::Icon::microphone, u"Microphone"_s, u"Captures your voice and writes the audio clip to this Mac."_s,
         u"REQUIRED"_s, u"microphone"_s},
        {theme::Icon::waveform, u"Speech Recognition"_s, u"Lets Apple Speech turn microphone audio into a transcript."_s,
         u"REQUIRED"_s, u"speech"_s},
        {theme::Icon::keyboard, u"Accessibility"_s,
         u"Inserts the final text into the app that was active when dictation began."_s, u"NEEDED FOR AUTO-INSERT"_s,
         u"accessibility"_s},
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
    hint->addWidget(theme::label(u"Allow Microphone and Speech Recognition to continue."_s, theme::Text::secondary,
                                 m_hint), 1);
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
    left->addWidget(sidePill(theme::Icon::check, u"Setup complete"_s, page));
    left->addWidget(theme::label(u"Quillory now lives\nin your menu bar."_s, theme::Text::headline, page));
    left->addWidget(theme::label(u"You can close the window and keep dictating. Every completed capture appears in the "
                                 u"local history library."_s,
                                 theme::Text::body, page));
    left->addStretch();
    layout->addLayout(left, 6);

    QFrame *box = theme::panel(page);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(22, 18, 22, 18);
    const auto shortcutRow = [box](const QStringList &caps, const QString &caption) {
        auto *row = new QHBoxLayout;
        row->addWidget(theme::keyCaps(caps, box));
        row->addSpacing(10);
        row->addWidget(theme::label(caption, theme::Text::secondary, box), 1);
        return row;
    };
    // Fixed texts: the onboarding does not follow the configured shortcuts.
    rows->addLayout(shortcutRow({u"⌃"_s, u"⌥"_s, u"Space"_s}, u"Dictate into any app"_s));
    rows->addWidget(theme::divider(box));
    rows->addLayout(shortcutRow({u"⌃"_s, u"⌥"_s, u"N"_s}, u"Capture a voice note"_s));
    rows->addWidget(theme::divider(box));
    auto *style = new QHBoxLayout;
    auto *sparkle = new QLabel(box);
    sparkle->setPixmap(theme::icon(theme::Icon::sparkle).pixmap(22, 22));
    style->addWidget(sparkle);
    auto *texts = new QVBoxLayout;
    m_styleLine = theme::label(QString(), theme::Text::bold, box);
    texts->addWidget(m_styleLine);
    texts->addWidget(theme::label(u"You can create custom prompts later"_s, theme::Text::secondary, box));
    style->addLayout(texts, 1);
    rows->addLayout(style);
    layout->addWidget(box, 4, Qt::AlignVCenter);
    return page;
}

void OnboardingView::goTo(int step) {
    m_step = std::clamp(step, 0, 2);
    motion::crossFade(m_pages, m_step, std::chrono::milliseconds(260));
    for (int index = 0; index < m_stepBars.size(); ++index) {
        QFrame *bar = m_stepBars[index];
        motion::resizeWidth(bar, index == m_step ? 28 : 8, std::chrono::milliseconds(220));
        bar->setProperty("tone", index == m_step ? u"accent"_s : QString());
        bar->style()->unpolish(bar);
        bar->style()->polish(bar);
    }
    m_back->setVisible(m_step > 0);
    m_primary->setText(m_step == 2 ? u"Enter Quillory"_s : u"Continue"_s);
    m_primary->setIcon(theme::icon(m_step == 2 ? theme::Icon::check : theme::Icon::forward));
    update();
}

void OnboardingView::advance() {
    switch (m_step) {
    case 0: goTo(1); break;
    case 1:
        // From here on a relaunch skips the onboarding; the screen stays.
        startAction(m_controller.checkpointOnboardingCompletion(), "Saving the onboarding flag failed:");
        goTo(2);
        break;
    default: startAction(m_controller.finishOnboarding(), "Finishing the onboarding failed:"); break;
    }
}

void OnboardingView::update() {
    const PermissionSnapshot &permissions = m_controller.permissions();
    const bool coreReady = permissions.coreReady();
    m_cards[0]->setStatus(permissions.microphone);
    m_cards[1]->setStatus(permissions.speech);
    m_cards[2]->setStatus(permissions.accessibility);
    m_hint->setVisible(!coreReady);
    m_primary->setEnabled(m_step != 1 || coreReady);
    m_styleLine->setText(m_controller.selectedStyle().name + u" cleanup"_s);
}

}  // namespace quillory::ui
