#pragma once

#include "models/LocalModelDescriptor.h"
#include "models/ManagedLocalModel.h"
#include "preferences/AppConfig.h"
#include "preferences/AppSettings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillory {

class DownloadManager;
class LocalEngines;
class ModelManager;

// Which local models the settings select, and every change of that choice:
// the models of each purpose as the settings list them, the repair of stored
// ids that name a retired or an uninstalled model, preloading the selected
// models, activating another cleanup or transcription model, and downloads and
// removals where they touch the selection (an accelerator of the selected
// model reloads it; a selected model that is removed gives way to no cleanup
// model, or the system's recognizer, first).
class ModelSelection : public QObject {
    Q_OBJECT

public:
    // What the selection asks of the controller that owns the settings.
    class Owner {
    public:
        virtual const AppSettings &settings() const = 0;
        virtual const AppConfig &config() const = 0;
        virtual bool terminating() const = 0;
        // Keeps the settings, saves them and sends the configuration to the program.
        virtual QCoro::Task<> saveAndSync(AppSettings settings) = 0;
        // The screens must show the selection anew.
        virtual void selectionChanged() = 0;

    protected:
        ~Owner() = default;
    };

    ModelSelection(Owner &owner, ModelManager &models, LocalEngines &engines, DownloadManager &downloads,
                   QObject *parent = nullptr);
    ~ModelSelection() override;

    std::optional<LocalModelDescriptor> catalogEntry(const QString &id) const;
    bool isInstalled(const QString &id) const;
    // The settings' cleanup model when it is a catalog model for cleanup.
    std::optional<LocalModelDescriptor> cleanupModel() const;
    // Its display name; empty while no cleanup model is selected.
    QString cleanupModelName() const;
    // The settings' transcription model when it is a catalog model for transcription.
    std::optional<LocalModelDescriptor> transcriptionModel() const;
    // The models of one purpose in catalog order, without the Whisper model and
    // its Core ML encoder unless the configuration shows them.
    QList<ManagedLocalModel> modelsFor(ModelPurpose purpose) const;
    // The model whose activation, reload or removal is running.
    std::optional<QString> activatingModelId() const { return m_activatingModelId; }

    // Stored model ids that name a retired model, or a catalog model that is not
    // installed, or the system's model Linux lacks, give way to an installed
    // successor or to no cleanup model (an empty id).
    // True when `settings` changed.
    bool repair(AppSettings &settings) const;
    // Loads the selected cleanup and transcription models; a model that does
    // not load is left to report its failure on first use.
    QCoro::Task<> preloadSelected();
    QCoro::Task<> activateCleanupModel(QString id);
    QCoro::Task<> activateTranscriptionModel(QString id);
    // Queues the download and waits for it.
    QCoro::Task<> download(QString id);
    // Cancels the model's downloads (and its accelerators'), moves the
    // selection off it, then deletes it.
    QCoro::Task<> remove(QString id);

private:
    QCoro::Task<> preloadCleanupModel();
    QCoro::Task<> preloadTranscriptionModel();
    // Runs one model change with `activatingId` marked busy, telling the screens before and after.
    using Step = QCoro::Task<> (ModelSelection::*)(QString);
    QCoro::Task<> whileActivating(QString activatingId, Step step, QString argument);
    QCoro::Task<> switchCleanupModel(QString id);
    QCoro::Task<> switchTranscriptionModel(QString id);
    QCoro::Task<> reloadTranscriptionModel(QString acceleratorId);
    QCoro::Task<> reloadTranscriptionEngine(QString modelId);
    bool shownInSettings(const LocalModelDescriptor &model) const;
    void changedUnlessTerminating();

    Owner &m_owner;
    ModelManager &m_models;
    LocalEngines &m_engines;
    DownloadManager &m_downloads;
    std::optional<QString> m_activatingModelId;
};

}  // namespace quillory
