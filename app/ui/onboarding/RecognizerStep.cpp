/*
 * Lets the user pick between two recognizers, each on its own card. The constructor builds both
 * cards once; from then on update() rewrites their texts, visibility and focus from the
 * controller's settings, model manager, download manager and permissions. The class does not
 * connect itself to the controller's changes, so its owner has to call update() after them. Clicks
 * start coroutines that hold guarded pointers instead of the step, so a download can end with its
 * model in use after the step is destroyed. Failures to choose a recognizer reach the shared error
 * line while it exists, and the log afterwards.
 */
#include "ui/onboarding/RecognizerStep.h"

#include "base/FormatBytes.h"
#include "channel/NativeProtocol.h"
#include "channel/Wording.h"
#include "controller/AppController.h"
#include "models/DownloadManager.h"
#include "models/LocalModelCatalog.h"
#include "models/ModelErrors.h"
#include "models/ModelManager.h"
#include "ui/Detached.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

const QString kPocketSphinx = protocol::id::systemSpeechModel;

// On the step while it is there, else in the window's log.
void showFailure(const QPointer<QLabel> &line, const std::exception &failure) {
    // The guarded pointer turns null when the label is destroyed, which can happen while the
    // coroutine that reports here is still waiting.
    if (!line) {
        qCWarning(lcWindow, "Choosing the recognizer failed: %s", failure.what());
        return;
    }
    line->setText(QString::fromUtf8(failure.what()));
    // The line starts hidden and each click on a card's main button hides it again, so setting the
    // text alone would not bring it up.
    line->show();
}

// The parameters are taken by value because they live on in the coroutine's frame across the wait;
// references to a caller's variables could dangle by the time a failure is shown. A std::exception
// ends here as a message and does not travel on to the awaiting code.
QCoro::Task<> activate(QPointer<AppController> controller, QPointer<QLabel> errorLine, QString modelId) {
    try {
        co_await controller->activateTranscriptionModel(modelId);
    } catch (const std::exception &failure) {
        showFailure(errorLine, failure);
    }
}

// Goes on when the onboarding is gone: a download started here ends with its
// model in use, whichever screen is shown by then.
QCoro::Task<> downloadAndUse(QPointer<AppController> controller, QPointer<QLabel> errorLine, QString modelId) {
    try {
        co_await controller->downloadModel(modelId);
    } catch (const DownloadJobCancelled &) {
        co_return;  // stopped by the user; the partial file waits for a resume
    } catch (const std::exception &) {
        co_return;  // the card shows the model's error
    }
    // The wait may have lasted as long as the whole download, so the controller is looked at
    // again: it may be destroyed or shutting down, and then the finished model stays on disk
    // without being selected.
    if (!controller || controller->terminating()) co_return;
    co_await activate(controller, errorLine, modelId);
}

// A free function has no tr() of its own; borrowing the step's keeps the text in that class's
// translation context. Whether the pill shows is decided in update().
QLabel *selectedPill(const QString &name, QWidget *parent) {
    QLabel *pill = theme::pill(RecognizerStep::tr("Selected"), theme::Tone::accent, parent);
    pill->setObjectName(name);
    return pill;
}

// A recognizer's card: its title with a pill and what it gives; the caller
// adds what it needs below.
QFrame *recognizerCard(const QString &modelId, const QString &title, const QString &pill, theme::Tone tone,
                       const QString &description, QVBoxLayout **layout, QWidget *parent) {
    // The title row and the description go into the layout before it is handed back, so whatever
    // the caller adds lands beneath them. The card's name is "recognizer-" followed by the model
    // id.
    QFrame *card = theme::panel(parent);
    card->setObjectName(u"recognizer-"_s + modelId);
    *layout = new QVBoxLayout(card);
    (*layout)->setContentsMargins(20, 18, 20, 18);
    (*layout)->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *mark = new QLabel(card);
    mark->setPixmap(theme::icon(theme::Icon::waveform).pixmap(24, 24));
    row->addWidget(mark);
    row->addWidget(theme::label(title, theme::Text::sectionTitle, card));
    row->addWidget(theme::pill(pill, tone, card));
    // Takes the spare width, which keeps the pill beside the title instead of spreading the row.
    row->addStretch();
    (*layout)->addLayout(row);
    (*layout)->addWidget(theme::label(description, theme::Text::body, card));
    return card;
}

}  // namespace

RecognizerStep::RecognizerStep(AppController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(theme::label(tr("Choose how Quillory hears you"), theme::Text::title, this));
    layout->addWidget(theme::label(tr("Speech becomes text on this computer. You can change the recognizer later in "
                                      "Settings."),
                                   theme::Text::secondary, this));
    layout->addSpacing(12);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    // Both builders store the widgets that update() uses without null checks, so they have to run
    // before the call at the end of this constructor.
    cards->addWidget(buildParakeet(), 1);
    cards->addWidget(buildPocketSphinx(), 1);
    layout->addLayout(cards);
    // Created after the cards whose buttons use it. That works because the click handlers read
    // m_error when they run, not when they are connected.
    m_error = theme::label(QString(), theme::Text::error, this);
    m_error->setObjectName(u"recognizerError"_s);
    m_error->hide();
    layout->addWidget(m_error);
    layout->addStretch();
    // Gives the state labels, the buttons and the pills their first text and visibility; the
    // builders leave these open.
    update();
}

QWidget *RecognizerStep::buildParakeet() {
    // May be null when the catalog has no such model. The card is then built without a title and
    // without the line about the download's size and source.
    const LocalModelDescriptor *model = m_controller.modelManager().descriptor(kParakeetModelId);
    QVBoxLayout *layout = nullptr;
    QFrame *card = recognizerCard(kParakeetModelId, model ? model->displayName : QString(), tr("Recommended"),
                                  theme::Tone::accent,
                                  tr("Accurate: about 2 words in 100 come out wrong on clear English speech, and it "
                                     "finds the language itself among 25 European ones. It runs on this computer's "
                                     "processor."),
                                  &layout, this);
    if (model) {
        layout->addWidget(theme::label(tr("One download of %1 from %2; a stopped download resumes where it was.")
                                           .arg(formatBytes(model->sizeBytes), model->repository),
                                       theme::Text::secondary, card));
    }
    layout->addStretch();
    m_parakeetState = theme::label(QString(), theme::Text::secondary, card);
    m_parakeetState->setObjectName(u"parakeetState"_s);
    layout->addWidget(m_parakeetState);
    m_progress = new QProgressBar(card);
    m_progress->setObjectName(u"parakeetProgress"_s);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(tr("Parakeet download"));
    layout->addWidget(m_progress);
    m_progressCaption = theme::label(QString(), theme::Text::caption, card);
    m_progressCaption->setObjectName(u"parakeetProgressCaption"_s);
    layout->addWidget(m_progressCaption);

    auto *actions = new QHBoxLayout;
    m_parakeetAction = new QPushButton(card);
    m_parakeetAction->setObjectName(u"parakeetAction"_s);
    m_parakeetAction->setIcon(theme::icon(theme::Icon::download));
    theme::setButtonKind(m_parakeetAction, theme::Button::filled);
    // One button serves two purposes, as its label in update() shows. The install state is read
    // again at the click: a downloaded model is only activated, while in other states the download
    // starts and activation follows it.
    connect(m_parakeetAction, &QPushButton::clicked, this, [this] {
        m_error->hide();
        if (m_controller.modelManager().model(kParakeetModelId).state == ModelInstallState::downloaded) {
            useRecognizer(kParakeetModelId);
            return;
        }
        // The task receives guarded pointers and not this step, so closing the onboarding does not
        // leave it with a dangling pointer.
        startAction(downloadAndUse(QPointer<AppController>(&m_controller), QPointer<QLabel>(m_error), kParakeetModelId),
                    "Downloading Parakeet failed:");
    });
    actions->addWidget(m_parakeetAction);
    m_cancel = new QPushButton(tr("Cancel"), card);
    m_cancel->setObjectName(u"parakeetCancel"_s);
    theme::setButtonKind(m_cancel, theme::Button::outlined);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        startAction(m_controller.cancelModelDownload(kParakeetModelId), "Cancelling the Parakeet download failed:");
    });
    actions->addWidget(m_cancel);
    m_parakeetSelected = selectedPill(u"parakeetSelected"_s, card);
    actions->addWidget(m_parakeetSelected);
    actions->addStretch();
    layout->addLayout(actions);
    return card;
}

QWidget *RecognizerStep::buildPocketSphinx() {
    QVBoxLayout *layout = nullptr;
    QFrame *card = recognizerCard(kPocketSphinx, wording::systemRecognizerName(), tr("Built in"), theme::Tone::info,
                                  tr("Works at once, without a download, in English only. Far less accurate: expect "
                                     "about one word in three to come out wrong."),
                                  &layout, this);
    layout->addStretch();
    m_pocketSphinxState = theme::label(QString(), theme::Text::secondary, card);
    m_pocketSphinxState->setObjectName(u"pocketSphinxState"_s);
    // The text can contain the install command, which the user can thus select and copy into a
    // terminal.
    m_pocketSphinxState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_pocketSphinxState);
    auto *actions = new QHBoxLayout;
    m_pocketSphinxAction = new QPushButton(tr("Use %1").arg(wording::systemRecognizerName()), card);
    m_pocketSphinxAction->setObjectName(u"pocketSphinxAction"_s);
    theme::setButtonKind(m_pocketSphinxAction, theme::Button::outlined);
    connect(m_pocketSphinxAction, &QPushButton::clicked, this, [this] {
        m_error->hide();
        useRecognizer(kPocketSphinx);
    });
    actions->addWidget(m_pocketSphinxAction);
    m_pocketSphinxSelected = selectedPill(u"pocketSphinxSelected"_s, card);
    actions->addWidget(m_pocketSphinxSelected);
    actions->addStretch();
    layout->addLayout(actions);
    return card;
}

// Shared by both cards. The label and the controller go in as guarded pointers because the
// activation can outlast the step.
void RecognizerStep::useRecognizer(const QString &modelId) {
    startAction(activate(QPointer<AppController>(&m_controller), QPointer<QLabel>(m_error), modelId),
                "Choosing the recognizer failed:");
}

QWidget *RecognizerStep::firstAction() const {
    // isVisibleTo() asks whether the button would show once the step does, so the answer also
    // holds while the step itself is still hidden. The result is null while Parakeet is being
    // fetched, when it is already installed and selected, and while an activation is running.
    return m_parakeetAction->isVisibleTo(this) && m_parakeetAction->isEnabled() ? m_parakeetAction : nullptr;
}

bool RecognizerStep::hasRecognizer() const {
    const QString selected = m_controller.settings().transcriptionModelId;
    const ManagedLocalModel parakeet = m_controller.modelManager().model(kParakeetModelId);
    const bool fetching = parakeet.state == ModelInstallState::downloading ||
                          parakeet.state == ModelInstallState::verifying ||
                          m_controller.downloadManager().isQueued(kParakeetModelId);
    // A running, verifying or queued Parakeet download counts before the selection is looked at.
    // With PocketSphinx selected and its English model missing, the result is still true while
    // Parakeet is downloading. Without a download, a selected model other than these two gives
    // false.
    if (fetching) return true;
    if (selected == kPocketSphinx) return m_controller.permissions().speechReady();
    return selected == kParakeetModelId && parakeet.state == ModelInstallState::downloaded;
}

// Reads the whole state first and then sets every changing widget, so it can be called at any time
// and repeatedly. It hides QWidget::update(), which is not virtual: a call through a QWidget
// pointer merely schedules a repaint and leaves the cards as they were.
void RecognizerStep::update() {
    const QString selected = m_controller.settings().transcriptionModelId;
    const bool activating = m_controller.activatingModelId().has_value();

    const ManagedLocalModel parakeet = m_controller.modelManager().model(kParakeetModelId);
    const LocalModelDescriptor &d = parakeet.descriptor;
    const bool installed = parakeet.state == ModelInstallState::downloaded;
    const bool downloading = parakeet.state == ModelInstallState::downloading;
    const bool verifying = parakeet.state == ModelInstallState::verifying;
    const DownloadManager &downloads = m_controller.downloadManager();
    const bool queued = downloads.isQueued(kParakeetModelId);
    // Being selected in the settings is not enough. If the files are gone, the card offers the
    // download again instead of the "Selected" pill.
    const bool parakeetSelected = installed && selected == kParakeetModelId;
    const qint64 bytes = parakeet.downloadedBytes;
    // An error left from an earlier attempt is held back while a new one is queued, downloading or
    // verifying.
    const bool failed = parakeet.error.has_value() && !queued && !downloading && !verifying;

    QString state;
    // The first matching case wins. With an error and a partial file both present, the error is
    // shown and the saved size is not. While downloading or verifying, the text stays empty
    // because the bar and its caption tell the progress; for the selected model it stays empty
    // because the pill says enough.
    if (queued) {
        state = tr("Waiting for the download before it · position %1")
                    .arg(downloads.queuePosition(kParakeetModelId).value_or(0));
    } else if (failed) {
        state = *parakeet.error;
    } else if (!installed && !downloading && !verifying && bytes > 0) {
        state = tr("Partial download saved · %1 of %2").arg(formatBytes(bytes), formatBytes(d.sizeBytes));
    } else if (installed && !parakeetSelected) {
        state = tr("Downloaded and ready to use.");
    }
    m_parakeetState->setText(state);
    m_parakeetState->setVisible(!state.isEmpty());
    theme::setTextRole(m_parakeetState, failed ? theme::Text::error : theme::Text::secondary);

    m_progress->setVisible(downloading || verifying);
    if (verifying) {
        // A range of 0 to 0 makes QProgressBar show a busy animation, as verifying has no measured
        // progress here. The other branch has to set the real range again before the value.
        m_progress->setRange(0, 0);
    } else {
        m_progress->setRange(0, 1000);
        // The bar counts in thousandths: a progress of 0.25 becomes 250 of 1000.
        m_progress->setValue(int(parakeet.progress() * 1000));
    }
    m_progressCaption->setVisible(downloading || verifying);
    m_progressCaption->setText(verifying ? tr("Verifying SHA-256…")
                                         : tr("%1 of %2").arg(formatBytes(bytes), formatBytes(d.sizeBytes)));

    // A button that hides while it has the focus hands it to the one that replaces it.
    const bool actionFocused = m_parakeetAction->hasFocus();
    // Both flags are taken before the visibility changes below, because Qt moves the focus away
    // from a widget that hides and hasFocus() would then say false.
    const bool cancelFocused = m_cancel->hasFocus();
    const bool fetching = downloading || verifying || queued;
    m_parakeetAction->setVisible(!fetching && !parakeetSelected);
    // With 0 bytes on disk the button reads "Download Parakeet", with a partial file "Resume
    // download", and with the complete model "Use Parakeet".
    m_parakeetAction->setText(installed ? tr("Use Parakeet")
                              : bytes > 0 ? tr("Resume download")
                                          : tr("Download Parakeet"));
    // Activating some other model disables the button as well, since the flag does not ask which
    // model it is.
    m_parakeetAction->setEnabled(!activating);
    // Verifying shows neither this button nor the main one.
    m_cancel->setVisible(downloading || queued);
    m_parakeetSelected->setVisible(parakeetSelected);
    // isVisible() also needs the step itself to be on screen, so a hidden step does not pull the
    // focus to itself.
    if (actionFocused && m_cancel->isVisible()) m_cancel->setFocus(Qt::OtherFocusReason);
    if (cancelFocused && m_parakeetAction->isVisible()) m_parakeetAction->setFocus(Qt::OtherFocusReason);

    const bool pocketSphinxReady = m_controller.permissions().speechReady();
    const bool pocketSphinxSelected = selected == kPocketSphinx;
    // The package name stands twice in the text; a single arg() call fills both places because
    // they carry the same number.
    m_pocketSphinxState->setText(
        pocketSphinxReady ? tr("Its English model is installed.")
                          : tr("Its English model is missing. Install the Debian package %1 (sudo apt install %1), "
                               "then check again on the previous step.")
                                .arg(wording::systemRecognizerPackage()));
    theme::setTextRole(m_pocketSphinxState, pocketSphinxReady ? theme::Text::secondary : theme::Text::error);
    // Without its English model the card shows neither the button nor the pill, even when
    // PocketSphinx is the selected recognizer; the text above then says what to install.
    m_pocketSphinxAction->setVisible(pocketSphinxReady && !pocketSphinxSelected);
    m_pocketSphinxAction->setEnabled(!activating);
    m_pocketSphinxSelected->setVisible(pocketSphinxReady && pocketSphinxSelected);
}

}  // namespace quillory::ui
