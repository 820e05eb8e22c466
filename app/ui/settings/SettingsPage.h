#pragma once

#include "channel/CaptureKind.h"
#include "channel/ShortcutBinding.h"
#include "models/ManagedLocalModel.h"
#include "preferences/AppSettings.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace quillory {
class AppController;
}

namespace quillory::ui {

// Permissions, models, shortcuts, options and quitting, as titled panels.
// Holds no state: the panels are rebuilt from the controller after every
// change (once per turn of the event loop), keeping the scroll position and the
// focused control.
class SettingsPage : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPage(AppController &controller, QWidget *parent = nullptr);

    // Rebuilds now instead of on the next turn of the event loop.
    void rebuild();

private:
    void scheduleRebuild();
    void buildContent(QWidget *content, QVBoxLayout *layout);
    QWidget *permissionsSection(QWidget *parent);
    QWidget *transcriptionSection(QWidget *parent);
    QWidget *cleanupSection(QWidget *parent);
    QWidget *captureSection(QWidget *parent);
    QWidget *privacySection(QWidget *parent);
    QWidget *cleanupDefaultsSection(QWidget *parent);
    QWidget *applicationSection(QWidget *parent);
    QWidget *localModelRow(const ManagedLocalModel &model, QWidget *parent);
    QWidget *shortcutRow(const QString &title, const QString &detail, CaptureKind kind, QWidget *parent);
    QWidget *switchRow(const QString &name, const QString &title, const QString &detail, bool value,
                       void (*apply)(AppSettings &, bool), QWidget *parent);
    bool shown() const;

    // The model actions; a failure opens its dialog while the page is shown.
    // Runs a model action; its failure shows in a dialog titled `title` while the page is on screen.
    QCoro::Task<> reportingFailure(QCoro::Task<> action, QString title);
    QCoro::Task<> activateTranscriptionModel(QString id);
    QCoro::Task<> activateCleanupModel(QString id);
    QCoro::Task<> downloadModel(QString id);
    QCoro::Task<> removeModel(QString id);
    void confirmRemoveModel(const LocalModelDescriptor &descriptor);
    void showModelError(const QString &title, const QString &text);
    QCoro::Task<> saveShortcut(CaptureKind kind, ShortcutBinding binding);

    AppController &m_controller;
    QScrollArea *m_scroll;
    bool m_rebuildPending = false;
};

}  // namespace quillory::ui
