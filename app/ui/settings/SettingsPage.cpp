#include "ui/settings/SettingsPage.h"

#include "base/FormatBytes.h"
#include "channel/Wording.h"
#include "controller/AppController.h"
#include "models/DownloadManager.h"
#include "models/LocalModelCatalog.h"
#include "models/ModelErrors.h"
#include "models/ModelManager.h"
#include "ui/Detached.h"
#include "ui/PermissionAction.h"
#include "ui/Theme.h"
#include "ui/history/EntryActions.h"
#include "ui/settings/SettingRows.h"
#include "ui/settings/ShortcutEditorDialog.h"
#include "ui/workspace/PageHeader.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillory::ui {

namespace {

QLabel *activePill(const QString &text, QWidget *parent) {
    QLabel *pill = theme::pill(text, theme::Tone::accent, parent);
    pill->setObjectName(u"pill"_s);
    return pill;
}

// A filled "Use" button, or a disabled one with a busy bar while its model is being activated.
QWidget *useButton(bool activating, std::function<void()> action, QWidget *parent) {
    if (activating) {
        auto *busy = new QProgressBar(parent);
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(64);
        busy->setAccessibleName(SettingsPage::tr("Activating"));
        return busy;
    }
    auto *button = new QPushButton(SettingsPage::tr("Use"), parent);
    theme::setButtonKind(button, theme::Button::filled);
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    return button;
}

QWidget *hbox(QWidget *parent, const QList<QWidget *> &children) {
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget *child : children) {
        child->setParent(box);
        layout->addWidget(child);
    }
    return box;
}

}  // namespace

SettingsPage::SettingsPage(AppController &controller, QWidget *parent) : QWidget(parent), m_controller(controller) {
    setObjectName(u"settingsPage"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll);
    connect(&m_controller, &AppController::changed, this, &SettingsPage::scheduleRebuild);
    rebuild();
}

void SettingsPage::scheduleRebuild() {
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending) rebuild();
    });
}

bool SettingsPage::shown() const { return isVisible(); }

void SettingsPage::rebuild() {
    m_rebuildPending = false;
    // The focused control is found again by its name in the new panels.
    QWidget *focused = QApplication::focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    const int scroll = m_scroll->verticalScrollBar()->value();

    auto *content = new QWidget;
    content->setProperty("role", u"canvas"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(18);
    buildContent(content, layout);
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scroll);
    if (!focusName.isEmpty()) {
        if (auto *again = content->findChild<QWidget *>(focusName)) again->setFocus(Qt::OtherFocusReason);
    }
}

void SettingsPage::buildContent(QWidget *content, QVBoxLayout *layout) {
    auto *header = new PageHeader(u"QUILLORY"_s, tr("Settings"), content);
    header->setSubtitle(tr("What Quillory uses, privacy, capture behavior, and local storage."));
    auto *refresh = new QPushButton(theme::icon(theme::Icon::refresh), tr("Refresh status"), header);
    refresh->setObjectName(u"refreshStatus"_s);
    theme::setButtonKind(refresh, theme::Button::outlined);
    connect(refresh, &QPushButton::clicked, this,
            [this] { startAction(m_controller.refreshPermissions(), "Refreshing the permissions failed:"); });
    header->addControl(refresh);
    layout->addWidget(header);
    layout->addWidget(permissionsSection(content));
    layout->addWidget(transcriptionSection(content));
    layout->addWidget(cleanupSection(content));
    layout->addWidget(captureSection(content));
    layout->addWidget(privacySection(content));
    layout->addWidget(cleanupDefaultsSection(content));
    layout->addWidget(applicationSection(content));
    layout->addStretch();
}

QWidget *SettingsPage::permissionsSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(
        tr("On this computer"),
        tr("Nothing here is granted in a dialog: Quillory looks for a microphone, %1's English model and XTest. "
           "Connect or install what is missing, then refresh.")
            .arg(wording::systemRecognizerName()),
        &rows, parent);
    const PermissionSnapshot &permissions = m_controller.permissions();
    struct Row {
        QString type;
        theme::Icon icon;
        QString title;
        QString detail;
        protocol::PermissionStatus status;
    };
    const bool pocketSphinx = m_controller.settings().transcriptionModelId == protocol::id::systemSpeechModel;
    const QString package = wording::systemRecognizerPackage();
    const QString speechDetail =
        (pocketSphinx ? tr("Required for %1 transcription").arg(wording::systemRecognizerName())
                      : tr("Optional while a downloaded transcription model is selected")) +
        (permissions.speechReady() ? QString() : tr(" · install the Debian package %1").arg(package));
    const QList<Row> list = {
        {u"microphone"_s, theme::Icon::microphone, tr("Microphone"),
         permissions.microphoneReady() ? tr("Required to record audio")
                                       : tr("Required to record audio · no input device was found"),
         permissions.microphone},
        {u"speech"_s, theme::Icon::waveform, tr("%1 English model").arg(wording::systemRecognizerName()), speechDetail,
         permissions.speech},
        {u"accessibility"_s, theme::Icon::keyboard, tr("Typing into other apps"),
         tr("XTest on this display; without it the final text stays on the clipboard"), permissions.accessibility},
    };
    for (const Row &row : list) {
        QWidget *trailing = permissionTrailing(
            row.status, permissionActionLabel(row.type, row.status),
            [this, type = row.type, status = row.status] { permissionAction(m_controller, type, status); }, section);
        if (auto *button = trailing->findChild<QPushButton *>()) button->setObjectName(u"permission-"_s + row.type);
        QWidget *widget = settingRow({.icon = row.icon, .title = row.title, .detail = row.detail, .trailing = trailing},
                                     section);
        widget->setObjectName(u"permissionRow-"_s + row.type);
        addRow(rows, widget);
    }
    return section;
}

QWidget *SettingsPage::transcriptionSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(tr("Transcription"),
                                      tr("%1 works at once but is rough. Parakeet, the recommended model, and Whisper "
                                         "transcribe far more accurately, on this computer.")
                                          .arg(wording::systemRecognizerName()),
                                      &rows, parent);
    const AppSettings &settings = m_controller.settings();
    const bool appleActive = settings.transcriptionModelId == protocol::id::systemSpeechModel;
    QWidget *appleTrailing =
        appleActive ? static_cast<QWidget *>(activePill(tr("Active"), section))
                    : useButton(m_controller.activatingModelId() == u"apple-speech"_s, [this] {
                          startAction(activateTranscriptionModel(u"apple-speech"_s), "Activating a model failed:");
                      }, section);
    appleTrailing->setObjectName(u"use-apple-speech"_s);
    addRow(rows, settingRow({.icon = theme::Icon::waveform, .title = wording::systemRecognizerName(),
                             .detail = tr("Built in · English only · works at once, without a download · far less "
                                          "accurate than Parakeet or Whisper"),
                             .trailing = appleTrailing},
                            section));
    for (const ManagedLocalModel &model : m_controller.transcriptionModels()) addRow(rows, localModelRow(model, section));
    for (const ManagedLocalModel &model : m_controller.transcriptionAccelerators()) {
        addRow(rows, localModelRow(model, section));
    }

    auto *language = new QComboBox(section);
    language->setObjectName(u"transcriptionLanguage"_s);
    language->setAccessibleName(tr("Transcription language"));
    language->addItem(tr("English"), u"en"_s);
    language->addItem(tr("Chinese"), u"zh"_s);
    language->addItem(tr("Auto"), u"auto"_s);
    language->setCurrentIndex(std::max(0, language->findData(settings.transcriptionLanguage)));
    connect(language, &QComboBox::activated, this, [this, language](int index) {
        AppSettings changed = m_controller.settings();
        changed.transcriptionLanguage = language->itemData(index).toString();
        startAction(m_controller.updateSettings(changed), "Saving the language failed:");
    });
    const QString detail = settings.transcriptionModelId == kParakeetModelId
                               ? tr("Auto detects 25 European languages. Chinese is not supported by Parakeet v3.")
                           : settings.transcriptionModelId == kWhisperModelId
                               ? tr("Auto detects multilingual audio with Whisper.")
                               : tr("%1 recognizes English only.").arg(wording::systemRecognizerName());
    addRow(rows, settingRow({.icon = theme::Icon::translate, .title = tr("Transcription language"), .detail = detail,
                             .trailing = language},
                            section));
    return section;
}

QWidget *SettingsPage::cleanupSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(
        tr("Cleanup models"),
        tr("Choose a cleanup model, which runs on this computer, or keep the transcript exactly as transcription "
           "produced it."),
        &rows, parent);
    const bool cleanupOff = !m_controller.cleansCaptures();
    QWidget *none = cleanupOff ? static_cast<QWidget *>(activePill(tr("Active"), section))
                               : useButton(false, [this] {
                                     startAction(m_controller.disableCleanup(), "Turning cleanup off failed:");
                                 }, section);
    none->setObjectName(u"use-no-cleanup"_s);
    addRow(rows, settingRow({.icon = theme::Icon::block, .title = tr("No cleanup"),
                             .detail = tr("Use the raw transcript unchanged and skip cleanup processing"),
                             .trailing = none},
                            section));
    for (const ManagedLocalModel &model : m_controller.cleanupModels()) addRow(rows, localModelRow(model, section));
    const std::optional<QString> directory = m_controller.modelsDirectoryPath();
    QPushButton *reveal = rowButton(tr("Show in Files"),
                                    directory ? std::function<void()>([this] {
                                        startAction(m_controller.revealModelsDirectory(),
                                                    "Showing the models directory failed:");
                                    })
                                              : std::function<void()>(),
                                    false, section);
    reveal->setObjectName(u"revealModels"_s);
    addRow(rows, settingRow({.icon = theme::Icon::folder, .title = tr("Model storage"),
                             .detail = directory.value_or(tr("Preparing the local model directory…")),
                             .trailing = reveal},
                            section));
    return section;
}

QWidget *SettingsPage::localModelRow(const ManagedLocalModel &model, QWidget *parent) {
    const LocalModelDescriptor &d = model.descriptor;
    const AppSettings &settings = m_controller.settings();
    const DownloadManager &downloads = m_controller.downloadManager();
    const bool transcription = d.purpose == ModelPurpose::transcription;
    const bool accelerator = d.purpose == ModelPurpose::transcriptionAcceleration;
    bool parentReady = true;
    if (accelerator && d.parentModelId) {
        const ModelManager &models = m_controller.modelManager();
        parentReady = models.descriptor(*d.parentModelId) &&
                      models.model(*d.parentModelId).state == ModelInstallState::downloaded;
    }
    const bool installed = model.state == ModelInstallState::downloaded;
    const bool downloading = model.state == ModelInstallState::downloading;
    const bool verifying = model.state == ModelInstallState::verifying;
    const bool active = accelerator    ? installed && settings.transcriptionModelId == d.parentModelId.value_or(QString())
                        : transcription ? settings.transcriptionModelId == d.modelId
                                        : !m_controller.cleanupDisabled() && settings.cleanupModelId == d.modelId;
    const bool activating = m_controller.activatingModelId() == d.modelId;
    const bool queued = downloads.isQueued(d.modelId);
    const int position = downloads.queuePosition(d.modelId).value_or(0);
    const bool busy = downloads.activeModelId().has_value() || !downloads.queuedModelIds().isEmpty();
    const qint64 bytes = model.downloadedBytes;

    QStringList lines{d.description, tr("%1 · %2").arg(d.repository, formatBytes(d.sizeBytes))};
    if (queued) lines << tr("Queued for download · position %1").arg(position);
    if (!queued && !downloading && !verifying && !installed && bytes > 0) {
        lines << tr("Partial download saved · %1 of %2").arg(formatBytes(bytes), formatBytes(d.sizeBytes));
    }
    if (accelerator && !parentReady) lines << tr("Download Whisper Large-v3-Turbo Q5 first");
    const bool failed = model.error.has_value() && !queued;
    if (failed) lines << *model.error;

    QWidget *progress = nullptr;
    if (downloading || verifying) {
        progress = new QWidget(parent);
        auto *layout = new QVBoxLayout(progress);
        layout->setContentsMargins(0, 4, 0, 0);
        auto *bar = new QProgressBar(progress);
        bar->setObjectName(u"progress-"_s + d.modelId);
        bar->setTextVisible(false);
        if (verifying) {
            bar->setRange(0, 0);
        } else {
            bar->setRange(0, 1000);
            bar->setValue(int(model.progress() * 1000));
        }
        layout->addWidget(bar);
        QLabel *caption = theme::label(verifying ? tr("Verifying SHA-256…")
                                                 : tr("%1 of %2").arg(formatBytes(bytes), formatBytes(d.sizeBytes)),
                                       theme::Text::caption, progress);
        caption->setObjectName(u"progressCaption-"_s + d.modelId);
        layout->addWidget(caption);
    }

    QList<QWidget *> trailing;
    const QString id = d.modelId;
    const auto cancelButton = [&] {
        QPushButton *button = rowButton(tr("Cancel"), [this, id] {
            startAction(m_controller.cancelModelDownload(id), "Cancelling a download failed:");
        }, false, parent);
        button->setObjectName(u"cancel-"_s + id);
        return button;
    };
    const auto removeButton = [&](const QString &tooltip) {
        auto *button = new QPushButton(theme::icon(theme::Icon::trash), QString(), parent);
        button->setObjectName(u"remove-"_s + id);
        button->setToolTip(tooltip);
        button->setAccessibleName(tooltip);
        theme::setButtonKind(button, theme::Button::outlined);
        connect(button, &QPushButton::clicked, this, [this, d] { confirmRemoveModel(d); });
        return button;
    };
    if (queued) {
        QLabel *pill = theme::pill(tr("Queued #%1").arg(position), theme::Tone::info, parent);
        pill->setObjectName(u"pill"_s);
        trailing << pill << cancelButton();
    } else if (downloading) {
        trailing << cancelButton();
    } else if (verifying) {
        auto *spinner = new QProgressBar(parent);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedWidth(48);
        trailing << spinner;
    } else if (installed) {
        if (active) {
            trailing << activePill(accelerator ? tr("Enabled") : tr("Active"), parent);
        } else if (accelerator) {
            QLabel *pill = theme::pill(tr("Installed"), theme::Tone::info, parent);
            pill->setObjectName(u"pill"_s);
            trailing << pill;
        } else {
            QWidget *use = useButton(activating, [this, id, transcription] {
                startAction(transcription ? activateTranscriptionModel(id) : activateCleanupModel(id),
                            "Activating a model failed:");
            }, parent);
            use->setObjectName(u"use-"_s + id);
            trailing << use;
        }
        trailing << removeButton(tr("Remove model and associated files"));
    } else {
        const QString label = busy ? tr("Add to queue") : bytes < 1 ? tr("Download") : tr("Resume");
        QPushButton *download = rowButton(label, parentReady ? std::function<void()>([this, id] {
            startAction(downloadModel(id), "Downloading a model failed:");
        })
                                                             : std::function<void()>(),
                                          false, parent);
        download->setIcon(theme::icon(theme::Icon::download));
        download->setObjectName(u"download-"_s + id);
        trailing << download;
        if (bytes >= 1) trailing << removeButton(tr("Delete partial download"));
    }

    QWidget *suffix = d.transcriberTuned ? theme::pill(tr("Transcriber-tuned"), theme::Tone::info, parent) : nullptr;
    QWidget *row = settingRow({.icon = accelerator ? theme::Icon::bolt : theme::Icon::chip,
                               .title = d.displayName,
                               .detail = lines.join(u'\n'),
                               .detailIsError = failed,
                               .trailing = hbox(parent, trailing),
                               .below = progress,
                               .titleSuffix = suffix},
                              parent);
    row->setObjectName(u"model-"_s + id);
    return row;
}

QWidget *SettingsPage::captureSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(tr("Capture & insertion"),
                                      tr("Hold a global shortcut to record, then release it to finish. Shortcuts work "
                                         "while Quillory is closed to the system tray."),
                                      &rows, parent);
    addRow(rows, shortcutRow(tr("Dictation shortcut"), tr("Press and hold to dictate; release to insert"),
                             CaptureKind::dictation, section));
    addRow(rows, shortcutRow(tr("Voice note shortcut"), tr("Press and hold to record a note; release to finish"),
                             CaptureKind::note, section));
    addRow(rows, switchRow(u"automaticallyPaste"_s, tr("Automatically insert final text"),
                           tr("Paste into the field that was focused when dictation began"),
                           m_controller.settings().automaticallyPaste,
                           [](AppSettings &settings, bool value) { settings.automaticallyPaste = value; }, section));
    return section;
}

QWidget *SettingsPage::shortcutRow(const QString &title, const QString &detail, CaptureKind kind, QWidget *parent) {
    const AppSettings &settings = m_controller.settings();
    const ShortcutBinding binding = kind == CaptureKind::note ? settings.noteShortcut : settings.dictationShortcut;
    QWidget *caps = theme::keyCaps(binding.keyCaps(), parent);
    QPushButton *change = rowButton(tr("Change"), [this, title, kind, binding] {
        ShortcutEditorDialog::Save save = [this, kind](ShortcutBinding chosen) { return saveShortcut(kind, chosen); };
        auto *dialog = new ShortcutEditorDialog(m_controller, title, kind, binding, std::move(save), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    }, false, parent);
    change->setObjectName(kind == CaptureKind::note ? u"changeNoteShortcut"_s : u"changeDictationShortcut"_s);
    change->setAccessibleName(tr("Change %1").arg(title.toLower()));
    return settingRow({.icon = theme::Icon::keyboard, .title = title, .detail = detail,
                       .trailing = hbox(parent, {caps, change})},
                      parent);
}

QCoro::Task<> SettingsPage::saveShortcut(CaptureKind kind, ShortcutBinding binding) {
    AppSettings settings = m_controller.settings();
    if (kind == CaptureKind::note) {
        settings.noteShortcut = binding;
    } else {
        settings.dictationShortcut = binding;
    }
    co_await m_controller.updateSettings(settings);
}

QWidget *SettingsPage::switchRow(const QString &name, const QString &title, const QString &detail, bool value,
                                 void (*apply)(AppSettings &, bool), QWidget *parent) {
    auto *toggle = new QCheckBox(parent);
    toggle->setObjectName(name);
    toggle->setChecked(value);
    toggle->setAccessibleName(title);
    connect(toggle, &QCheckBox::toggled, this, [this, apply](bool checked) {
        AppSettings settings = m_controller.settings();
        apply(settings, checked);
        startAction(m_controller.updateSettings(settings), "Saving the settings failed:");
    });
    return settingRow({.icon = theme::Icon::settings, .title = title, .detail = detail, .trailing = toggle}, parent);
}

QWidget *SettingsPage::privacySection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(tr("Privacy & storage"),
                                      tr("Speech recognition and cleanup always run on this computer; nothing you "
                                         "say is sent anywhere."),
                                      &rows, parent);
    const AppSettings &settings = m_controller.settings();
    addRow(rows, switchRow(u"keepAudio"_s, tr("Keep original audio clips"),
                           tr("Store each recording with its raw and cleaned transcript"), settings.keepAudio,
                           [](AppSettings &changed, bool value) { changed.keepAudio = value; }, section));
    QPushButton *clear = rowButton(tr("Delete all"), [this] { confirmClearHistory(m_controller, this); }, true, section);
    clear->setObjectName(u"deleteAllHistory"_s);
    addRow(rows, settingRow({.icon = theme::Icon::trash, .title = tr("Delete all local history"),
                             .detail = tr("Permanently removes %1 records and their retained audio clips")
                                           .arg(m_controller.entries().size()),
                             .trailing = clear},
                            section));
    return section;
}

QWidget *SettingsPage::cleanupDefaultsSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    const QString description =
        m_controller.cleanupDisabled()
            ? tr("Cleanup is off. Completed captures use the raw transcript unchanged.")
        : !m_controller.cleansCaptures()
            ? tr("No cleanup model is installed, so completed captures keep the transcript as recognized. Download "
                 "one under Cleanup models to polish them with this style.")
            : tr("The active prompt is sent to %1 for every completed capture.")
                  .arg(m_controller.selectedCleanupModelName());
    QFrame *section = settingsSection(tr("Cleanup defaults"), description, &rows, parent);
    const CleanupStyle style = m_controller.selectedStyle();
    QPushButton *manage = rowButton(tr("Manage styles"), [this] { m_controller.setSection(AppSection::styles); }, false,
                                    section);
    manage->setObjectName(u"manageStyles"_s);
    addRow(rows, settingRow({.icon = theme::Icon::sparkle, .title = style.name, .detail = style.prompt,
                             .trailing = manage},
                            section));
    return section;
}

QWidget *SettingsPage::applicationSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(
        tr("Application"), tr("Closing the window keeps Quillory running in the system tray."), &rows, parent);
    QPushButton *quit = rowButton(tr("Quit"), [this] {
        startAction(m_controller.quitApp(), "Quitting failed:");
    }, true, section);
    quit->setObjectName(u"quit"_s);
    addRow(rows, settingRow({.icon = theme::Icon::power, .title = tr("Quit Quillory"),
                             .detail = tr("Stop background shortcuts and exit the application"), .trailing = quit},
                            section));
    return section;
}

// ---- model actions

void SettingsPage::showModelError(const QString &title, const QString &text) {
    auto *box = new QMessageBox(QMessageBox::Critical, title, u"<b>%1</b>"_s.arg(title.toHtmlEscaped()),
                                QMessageBox::Ok, this);
    box->setObjectName(u"modelError"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(text);
    box->open();
}

QCoro::Task<> SettingsPage::reportingFailure(QCoro::Task<> action, QString title) {
    QPointer<SettingsPage> self(this);
    try {
        co_await std::move(action);
    } catch (const std::exception &failure) {
        if (self && self->shown()) showModelError(title, QString::fromUtf8(failure.what()));
    }
}

QCoro::Task<> SettingsPage::activateTranscriptionModel(QString id) {
    return reportingFailure(m_controller.activateTranscriptionModel(id),
                            tr("Transcription model could not be activated"));
}

QCoro::Task<> SettingsPage::activateCleanupModel(QString id) {
    return reportingFailure(m_controller.activateModel(id), tr("Model could not be activated"));
}

QCoro::Task<> SettingsPage::downloadModel(QString id) {
    QPointer<SettingsPage> self(this);
    try {
        co_await m_controller.downloadModel(id);
    } catch (const DownloadJobCancelled &) {
        // Cancelled by the user: nothing to say.
    } catch (const InsufficientStorageException &failure) {
        if (!self || !self->shown()) co_return;
        const QString title = tr("Not enough storage");
        auto *box = new QMessageBox(QMessageBox::Warning, title, u"<b>%1</b>"_s.arg(title.toHtmlEscaped()),
                                    QMessageBox::Ok, this);
        box->setObjectName(u"modelError"_s);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIconPixmap(theme::icon(theme::Icon::storage).pixmap(40, 40));
        box->setInformativeText(tr("The download was not started. Quillory requires %1 of free space, including "
                                   "safety headroom, but this computer has %2 available.")
                                    .arg(formatBytes(failure.requiredBytes()), formatBytes(failure.availableBytes())));
        box->open();
    } catch (const StorageCheckException &failure) {
        if (self && self->shown()) {
            showModelError(tr("Storage could not be checked"),
                           QString::fromUtf8(failure.what()) + u"\n\n"_s + tr("The download was not started."));
        }
    } catch (const std::exception &failure) {
        if (self && self->shown()) showModelError(tr("Download could not be completed"), QString::fromUtf8(failure.what()));
    }
}

void SettingsPage::confirmRemoveModel(const LocalModelDescriptor &descriptor) {
    auto *box = new QMessageBox(this);
    box->setObjectName(u"confirmRemoveModel"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = tr("Remove %1?").arg(descriptor.displayName);
    box->setWindowTitle(title);
    box->setText(u"<b>%1</b>"_s.arg(title.toHtmlEscaped()));
    box->setInformativeText(tr("This permanently deletes the downloaded model, install metadata, and any partial "
                               "download files for this model. Voice history is not affected.") +
                            u"\n\n"_s + m_controller.modelsDirectoryPath().value_or(QString()));
    QPushButton *cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton *remove = box->addButton(tr("Remove files"), QMessageBox::AcceptRole);
    theme::setButtonKind(remove, theme::Button::destructiveFilled);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    const QString id = descriptor.modelId;
    connect(box, &QMessageBox::buttonClicked, this, [this, box, id](QAbstractButton *button) {
        if (box->buttonRole(button) == QMessageBox::AcceptRole) startAction(removeModel(id), "Removing a model failed:");
    });
    box->open();
}

QCoro::Task<> SettingsPage::removeModel(QString id) {
    return reportingFailure(m_controller.removeModel(id), tr("Model files could not be removed"));
}

}  // namespace quillory::ui
