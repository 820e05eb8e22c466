#include "ui/settings/SettingsPage.h"

#include "base/FormatBytes.h"
#include "controller/AppController.h"
#include "models/DownloadManager.h"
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

QString foundationDetail(const QString &status) {
    if (status == u"available") return u"On-device cleanup is ready"_s;
    if (status == u"appleIntelligenceNotEnabled") return u"Turn on Apple Intelligence in System Settings"_s;
    if (status == u"deviceNotEligible") return u"This Mac does not support Apple Intelligence"_s;
    if (status == u"modelNotReady") return u"The on-device model is downloading or not ready"_s;
    if (status == u"unsupportedOS") return u"Requires macOS 26 or later"_s;
    return u"The on-device model is unavailable"_s;
}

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
        busy->setAccessibleName(u"Activating"_s);
        return busy;
    }
    auto *button = new QPushButton(u"Use"_s, parent);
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
    auto *header = new PageHeader(u"QUILLORY"_s, u"Settings"_s, content);
    header->setSubtitle(u"Permissions, privacy, capture behavior, and local storage."_s);
    auto *refresh = new QPushButton(theme::icon(theme::Icon::refresh), u"Refresh status"_s, header);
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
        u"System permissions"_s,
        u"macOS controls access. If a permission was denied, open System Settings and enable Quillory."_s, &rows,
        parent);
    const PermissionSnapshot &permissions = m_controller.permissions();
    struct Row {
        QString type;
        theme::Icon icon;
        QString title;
        QString detail;
        protocol::PermissionStatus status;
    };
    const bool appleSpeech = m_controller.settings().transcriptionModelId == u"apple-speech";
    const QList<Row> list = {
        {u"microphone"_s, theme::Icon::microphone, u"Microphone"_s, u"Required to record audio"_s,
         permissions.microphone},
        {u"speech"_s, theme::Icon::waveform, u"Speech Recognition"_s,
         appleSpeech ? u"Required for Apple Speech transcription"_s
                     : u"Optional while a downloaded transcription model is selected"_s,
         permissions.speech},
        {u"accessibility"_s, theme::Icon::keyboard, u"Accessibility"_s, u"Required to insert text into other apps"_s,
         permissions.accessibility},
    };
    for (const Row &row : list) {
        QWidget *trailing = permissionTrailing(
            row.status, QString(),
            [this, type = row.type, status = row.status] { permissionAction(m_controller, type, status); }, section);
        if (auto *button = trailing->findChild<QPushButton *>()) button->setObjectName(u"permission-"_s + row.type);
        QWidget *widget = settingRow({.icon = row.icon, .title = row.title, .detail = row.detail, .trailing = trailing},
                                     section);
        widget->setObjectName(u"permissionRow-"_s + row.type);
        addRow(rows, widget);
    }
    const auto foundation = permissions.foundationModel == u"available" ? protocol::PermissionStatus::authorized
                                                                         : protocol::PermissionStatus::unknown;
    QWidget *trailing = permissionTrailing(foundation, u"Open Settings"_s, [this] {
        startAction(m_controller.openPermissionSettings(u"appleIntelligence"_s), "Opening the settings failed:");
    }, section);
    if (auto *button = trailing->findChild<QPushButton *>()) button->setObjectName(u"permission-appleIntelligence"_s);
    addRow(rows, settingRow({.icon = theme::Icon::sparkle, .title = u"Apple Intelligence"_s,
                             .detail = foundationDetail(permissions.foundationModel), .trailing = trailing},
                            section));
    return section;
}

QWidget *SettingsPage::transcriptionSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(u"Transcription"_s,
                                      u"Apple Speech is used by default. Download Parakeet to run final transcription "
                                      u"with a private local model."_s,
                                      &rows, parent);
    const AppSettings &settings = m_controller.settings();
    const bool appleActive = settings.transcriptionModelId == u"apple-speech";
    QWidget *appleTrailing =
        appleActive ? static_cast<QWidget *>(activePill(u"ACTIVE"_s, section))
                    : useButton(m_controller.activatingModelId() == u"apple-speech"_s, [this] {
                          startAction(activateTranscriptionModel(u"apple-speech"_s), "Activating a model failed:");
                      }, section);
    appleTrailing->setObjectName(u"use-apple-speech"_s);
    addRow(rows, settingRow({.icon = theme::Icon::waveform, .title = u"Apple Speech"_s,
                             .detail = u"macOS 26 SpeechAnalyzer · on-device assets managed by macOS"_s,
                             .trailing = appleTrailing},
                            section));
    for (const ManagedLocalModel &model : m_controller.transcriptionModels()) addRow(rows, localModelRow(model, section));
    for (const ManagedLocalModel &model : m_controller.transcriptionAccelerators()) {
        addRow(rows, localModelRow(model, section));
    }

    auto *language = new QComboBox(section);
    language->setObjectName(u"transcriptionLanguage"_s);
    language->setAccessibleName(u"Transcription language"_s);
    language->addItem(u"English"_s, u"en"_s);
    language->addItem(u"Chinese"_s, u"zh"_s);
    language->addItem(u"Auto"_s, u"auto"_s);
    language->setCurrentIndex(std::max(0, language->findData(settings.transcriptionLanguage)));
    connect(language, &QComboBox::activated, this, [this, language](int index) {
        AppSettings changed = m_controller.settings();
        changed.transcriptionLanguage = language->itemData(index).toString();
        startAction(m_controller.updateSettings(changed), "Saving the language failed:");
    });
    const QString detail = settings.transcriptionModelId == u"parakeet-tdt-0.6b-v3-coreml"
                               ? u"Auto detects 25 European languages. Chinese is not supported by Parakeet v3."_s
                           : settings.transcriptionModelId == u"whisper-large-v3-turbo-q5"
                               ? u"Auto detects multilingual audio with Whisper."_s
                               : u"Apple Speech follows the active English or Chinese keyboard for each recording."_s;
    addRow(rows, settingRow({.icon = theme::Icon::translate, .title = u"Transcription language"_s, .detail = detail,
                             .trailing = language},
                            section));
    return section;
}

QWidget *SettingsPage::cleanupSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(
        u"On-device cleanup models"_s,
        u"Choose a cleanup model, or keep the transcript exactly as transcription produced it."_s, &rows, parent);
    const bool cleanupOff = m_controller.cleanupDisabled();
    QWidget *none = cleanupOff ? static_cast<QWidget *>(activePill(u"ACTIVE"_s, section))
                               : useButton(false, [this] {
                                     startAction(m_controller.disableCleanup(), "Turning cleanup off failed:");
                                 }, section);
    none->setObjectName(u"use-no-cleanup"_s);
    addRow(rows, settingRow({.icon = theme::Icon::block, .title = u"No cleanup"_s,
                             .detail = u"Use the raw transcript unchanged and skip cleanup processing"_s,
                             .trailing = none},
                            section));
    const bool appleActive = !cleanupOff && m_controller.settings().cleanupModelId == u"apple-foundation";
    QWidget *apple = appleActive ? static_cast<QWidget *>(activePill(u"ACTIVE"_s, section))
                                 : useButton(m_controller.activatingModelId() == u"apple-foundation"_s, [this] {
                                       startAction(activateCleanupModel(u"apple-foundation"_s),
                                                   "Activating a model failed:");
                                   }, section);
    apple->setObjectName(u"use-apple-foundation"_s);
    addRow(rows, settingRow({.icon = theme::Icon::sparkle, .title = u"Apple Intelligence"_s,
                             .detail = u"Built into macOS · no separate download · availability depends on this Mac"_s,
                             .trailing = apple},
                            section));
    for (const ManagedLocalModel &model : m_controller.cleanupModels()) addRow(rows, localModelRow(model, section));
    const std::optional<QString> directory = m_controller.modelsDirectoryPath();
    QPushButton *reveal = rowButton(u"Show in Finder"_s,
                                    directory ? std::function<void()>([this] {
                                        startAction(m_controller.revealModelsDirectory(),
                                                    "Showing the models directory failed:");
                                    })
                                              : std::function<void()>(),
                                    false, section);
    reveal->setObjectName(u"revealModels"_s);
    addRow(rows, settingRow({.icon = theme::Icon::folder, .title = u"Model storage"_s,
                             .detail = directory.value_or(u"Preparing the local model directory…"_s),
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

    QStringList lines{d.description, d.repository + u" · "_s + formatBytes(d.sizeBytes)};
    if (queued) lines << u"Queued for download · position %1"_s.arg(position);
    if (!queued && !downloading && !verifying && !installed && bytes > 0) {
        lines << u"Partial download saved · "_s + formatBytes(bytes) + u" of "_s + formatBytes(d.sizeBytes);
    }
    if (accelerator && !parentReady) lines << u"Download Whisper Large-v3-Turbo Q5 first"_s;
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
        QLabel *caption = theme::label(verifying ? u"Verifying SHA-256…"_s
                                                 : formatBytes(bytes) + u" of "_s + formatBytes(d.sizeBytes),
                                       theme::Text::caption, progress);
        caption->setObjectName(u"progressCaption-"_s + d.modelId);
        layout->addWidget(caption);
    }

    QList<QWidget *> trailing;
    const QString id = d.modelId;
    const auto cancelButton = [&] {
        QPushButton *button = rowButton(u"Cancel"_s, [this, id] {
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
        QLabel *pill = theme::pill(u"QUEUED #%1"_s.arg(position), theme::Tone::info, parent);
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
            trailing << activePill(accelerator ? u"ENABLED"_s : u"ACTIVE"_s, parent);
        } else if (accelerator) {
            QLabel *pill = theme::pill(u"INSTALLED"_s, theme::Tone::info, parent);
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
        trailing << removeButton(u"Remove model and associated files"_s);
    } else {
        const QString label = busy ? u"Add to queue"_s : bytes < 1 ? u"Download"_s : u"Resume"_s;
        QPushButton *download = rowButton(label, parentReady ? std::function<void()>([this, id] {
            startAction(downloadModel(id), "Downloading a model failed:");
        })
                                                             : std::function<void()>(),
                                          false, parent);
        download->setIcon(theme::icon(theme::Icon::download));
        download->setObjectName(u"download-"_s + id);
        trailing << download;
        if (bytes >= 1) trailing << removeButton(u"Delete partial download"_s);
    }

    QWidget *suffix = d.transcriberTuned ? theme::pill(u"TRANSCRIBER-TUNED"_s, theme::Tone::info, parent) : nullptr;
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
    QFrame *section = settingsSection(u"Capture & insertion"_s,
                                      u"Hold a global shortcut to record, then release it to finish. Shortcuts work "
                                      u"while Quillory is closed to the menu bar."_s,
                                      &rows, parent);
    addRow(rows, shortcutRow(u"Dictation shortcut"_s, u"Press and hold to dictate; release to insert"_s,
                             CaptureKind::dictation, section));
    addRow(rows, shortcutRow(u"Voice note shortcut"_s, u"Press and hold to record a note; release to finish"_s,
                             CaptureKind::note, section));
    addRow(rows, switchRow(u"automaticallyPaste"_s, u"Automatically insert final text"_s,
                           u"Paste into the field that was focused when dictation began"_s,
                           m_controller.settings().automaticallyPaste,
                           [](AppSettings &settings, bool value) { settings.automaticallyPaste = value; }, section));
    return section;
}

QWidget *SettingsPage::shortcutRow(const QString &title, const QString &detail, CaptureKind kind, QWidget *parent) {
    const AppSettings &settings = m_controller.settings();
    const ShortcutBinding binding = kind == CaptureKind::note ? settings.noteShortcut : settings.dictationShortcut;
    QWidget *caps = theme::keyCaps(binding.keyCaps(), parent);
    QPushButton *change = rowButton(u"Change"_s, [this, title, kind, binding] {
        ShortcutEditorDialog::Save save = [this, kind](ShortcutBinding chosen) { return saveShortcut(kind, chosen); };
        auto *dialog = new ShortcutEditorDialog(m_controller, title, kind, binding, std::move(save), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    }, false, parent);
    change->setObjectName(kind == CaptureKind::note ? u"changeNoteShortcut"_s : u"changeDictationShortcut"_s);
    change->setAccessibleName(u"Change "_s + title.toLower());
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
    QFrame *section = settingsSection(u"Privacy & storage"_s,
                                      u"Selected cleanup models run on-device. Speech recognition can also be forced "
                                      u"to stay on-device."_s,
                                      &rows, parent);
    const AppSettings &settings = m_controller.settings();
    addRow(rows, switchRow(u"requireOnDeviceSpeech"_s, u"Require on-device Apple Speech"_s,
                           m_controller.permissions().onDeviceSpeech
                               ? u"Available for your current language"_s
                               : u"Not currently available for your language; recording will show an error"_s,
                           settings.requireOnDeviceSpeech,
                           [](AppSettings &changed, bool value) { changed.requireOnDeviceSpeech = value; }, section));
    addRow(rows, switchRow(u"keepAudio"_s, u"Keep original audio clips"_s,
                           u"Store each recording with its raw and cleaned transcript"_s, settings.keepAudio,
                           [](AppSettings &changed, bool value) { changed.keepAudio = value; }, section));
    QPushButton *clear = rowButton(u"Delete all"_s, [this] { confirmClearHistory(m_controller, this); }, true, section);
    clear->setObjectName(u"deleteAllHistory"_s);
    addRow(rows, settingRow({.icon = theme::Icon::trash, .title = u"Delete all local history"_s,
                             .detail = u"Permanently removes %1 records and their retained audio clips"_s.arg(
                                 m_controller.entries().size()),
                             .trailing = clear},
                            section));
    return section;
}

QWidget *SettingsPage::cleanupDefaultsSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(
        u"Cleanup defaults"_s,
        m_controller.cleanupDisabled()
            ? u"Cleanup is off. Completed captures use the raw transcript unchanged."_s
            : u"The active prompt is sent to "_s + m_controller.selectedCleanupModelName() + u" for every completed capture."_s,
        &rows, parent);
    const CleanupStyle style = m_controller.selectedStyle();
    QPushButton *manage = rowButton(u"Manage styles"_s, [this] { m_controller.setSection(AppSection::styles); }, false,
                                    section);
    manage->setObjectName(u"manageStyles"_s);
    addRow(rows, settingRow({.icon = theme::Icon::sparkle, .title = style.name, .detail = style.prompt,
                             .trailing = manage},
                            section));
    return section;
}

QWidget *SettingsPage::applicationSection(QWidget *parent) {
    QVBoxLayout *rows = nullptr;
    QFrame *section = settingsSection(u"Application"_s, u"Closing the window keeps Quillory available in the menu bar."_s,
                                      &rows, parent);
    QPushButton *quit = rowButton(u"Quit"_s, [this] {
        startAction(m_controller.quitApp(), "Quitting failed:");
    }, true, section);
    quit->setObjectName(u"quit"_s);
    addRow(rows, settingRow({.icon = theme::Icon::power, .title = u"Quit Quillory"_s,
                             .detail = u"Stop background shortcuts and exit the application"_s, .trailing = quit},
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
    return reportingFailure(m_controller.activateTranscriptionModel(id), u"Transcription model could not be activated"_s);
}

QCoro::Task<> SettingsPage::activateCleanupModel(QString id) {
    return reportingFailure(m_controller.activateModel(id), u"Model could not be activated"_s);
}

QCoro::Task<> SettingsPage::downloadModel(QString id) {
    QPointer<SettingsPage> self(this);
    try {
        co_await m_controller.downloadModel(id);
    } catch (const DownloadJobCancelled &) {
        // Cancelled by the user: nothing to say.
    } catch (const InsufficientStorageException &failure) {
        if (!self || !self->shown()) co_return;
        auto *box = new QMessageBox(QMessageBox::Warning, u"Not enough storage"_s, u"<b>Not enough storage</b>"_s,
                                    QMessageBox::Ok, this);
        box->setObjectName(u"modelError"_s);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIconPixmap(theme::icon(theme::Icon::storage).pixmap(40, 40));
        box->setInformativeText(u"The download was not started. Quillory requires "_s +
                                formatBytes(failure.requiredBytes()) +
                                u" of free space, including safety headroom, but this device has "_s +
                                formatBytes(failure.availableBytes()) + u" available."_s);
        box->open();
    } catch (const StorageCheckException &failure) {
        if (self && self->shown()) {
            showModelError(u"Storage could not be checked"_s,
                           QString::fromUtf8(failure.what()) + u"\n\nThe download was not started."_s);
        }
    } catch (const std::exception &failure) {
        if (self && self->shown()) showModelError(u"Download could not be completed"_s, QString::fromUtf8(failure.what()));
    }
}

void SettingsPage::confirmRemoveModel(const LocalModelDescriptor &descriptor) {
    auto *box = new QMessageBox(this);
    box->setObjectName(u"confirmRemoveModel"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = u"Remove "_s + descriptor.displayName + u"?"_s;
    box->setWindowTitle(title);
    box->setText(u"<b>%1</b>"_s.arg(title.toHtmlEscaped()));
    box->setInformativeText(u"This permanently deletes the downloaded model, install metadata, and any partial "
                            u"download files for this model. Voice history is not affected.\n\n"_s +
                            m_controller.modelsDirectoryPath().value_or(QString()));
    QPushButton *cancel = box->addButton(u"Cancel"_s, QMessageBox::RejectRole);
    QPushButton *remove = box->addButton(u"Remove files"_s, QMessageBox::AcceptRole);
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
    return reportingFailure(m_controller.removeModel(id), u"Model files could not be removed"_s);
}

}  // namespace quillory::ui
