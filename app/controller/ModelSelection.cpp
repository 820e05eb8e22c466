#include "ModelSelection.h"

#include "base/Tasks.h"
#include "channel/Errors.h"
#include "channel/NativeProtocol.h"
#include "controller/LocalEngines.h"
#include "inference/LlamaLocalCleanupEngine.h"
#include "inference/TranscriptionEngine.h"
#include "models/DownloadManager.h"
#include "models/LocalModelCatalog.h"
#include "models/ModelManager.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace quillory {

namespace {

const QString kSystemSpeech = protocol::id::systemSpeechModel;
// Linux has no system language model: a stored selection of it counts as no
// cleanup model, which is kept as an empty id.
const QString kSystemCleanup = protocol::id::systemCleanupModel;
const QString kNoCleanupModel;

}  // namespace

ModelSelection::ModelSelection(Owner &owner, ModelManager &models, LocalEngines &engines, DownloadManager &downloads,
                               QObject *parent)
    : QObject(parent), m_owner(owner), m_models(models), m_engines(engines), m_downloads(downloads) {}

ModelSelection::~ModelSelection() = default;

void ModelSelection::changedUnlessTerminating() {
    if (!m_owner.terminating()) m_owner.selectionChanged();
}

// ---- what is selected, and what can be

std::optional<LocalModelDescriptor> ModelSelection::catalogEntry(const QString &id) const {
    const LocalModelDescriptor *descriptor = m_models.descriptor(id);
    return descriptor ? std::optional(*descriptor) : std::nullopt;
}

bool ModelSelection::isInstalled(const QString &id) const {
    return m_models.descriptor(id) && m_models.model(id).state == ModelInstallState::downloaded;
}

std::optional<LocalModelDescriptor> ModelSelection::cleanupModel() const {
    const auto model = catalogEntry(m_owner.settings().cleanupModelId);
    return model && model->purpose == ModelPurpose::cleanup ? model : std::nullopt;
}

QString ModelSelection::cleanupModelName() const {
    const auto model = cleanupModel();
    return model ? model->displayName : QString();
}

std::optional<LocalModelDescriptor> ModelSelection::transcriptionModel() const {
    const auto model = catalogEntry(m_owner.settings().transcriptionModelId);
    return model && model->purpose == ModelPurpose::transcription ? model : std::nullopt;
}

bool ModelSelection::shownInSettings(const LocalModelDescriptor &model) const {
    if (model.modelId == kWhisperModelId) return m_owner.config().showWhisperModelInSettings;
    if (model.modelId == kWhisperEncoderModelId) return m_owner.config().showWhisperCoreMlEncoderInSettings;
    return true;
}

QList<ManagedLocalModel> ModelSelection::modelsFor(ModelPurpose purpose) const {
    QList<ManagedLocalModel> models;
    for (const ManagedLocalModel &model : m_models.models()) {
        if (model.descriptor.purpose == purpose && shownInSettings(model.descriptor)) models << model;
    }
    return models;
}

// ---- start-up

bool ModelSelection::repair(AppSettings &settings) const {
    bool changed = false;
    if (settings.cleanupModelId == u"corvel-cleanup-lfm25-350m" || settings.cleanupModelId == kSystemCleanup) {
        settings.cleanupModelId = kNoCleanupModel;
        changed = true;
    }
    if (settings.cleanupModelId == u"qwen35-2b-transcriber" || settings.cleanupModelId == u"qwen35-4b-general") {
        settings.cleanupModelId = isInstalled(kGeneralCleanupModelId) ? kGeneralCleanupModelId : kNoCleanupModel;
        changed = true;
    }
    if (catalogEntry(settings.cleanupModelId) && !isInstalled(settings.cleanupModelId)) {
        settings.cleanupModelId = kNoCleanupModel;
        changed = true;
    }
    if (settings.transcriptionModelId != kSystemSpeech && !isInstalled(settings.transcriptionModelId)) {
        settings.transcriptionModelId = kSystemSpeech;
        changed = true;
    }
    return changed;
}

QCoro::Task<> ModelSelection::preloadSelected() {
    auto cleanup = preloadCleanupModel();
    auto transcription = preloadTranscriptionModel();
    co_await awaitBoth(std::move(cleanup), std::move(transcription));
}

QCoro::Task<> ModelSelection::preloadCleanupModel() {
    const auto model = cleanupModel();
    if (!model) co_return;
    QPointer<ModelSelection> self(this);
    try {
        const QString path = co_await m_models.installedPath(model->modelId);
        if (!self) co_return;
        co_await m_engines.cleanup().load(*model, path);
    } catch (const std::exception &) {
        // A model that does not preload loads again on first use, with its error then.
    }
}

QCoro::Task<> ModelSelection::preloadTranscriptionModel() {
    const auto model = transcriptionModel();
    if (!model) co_return;
    QPointer<ModelSelection> self(this);
    try {
        const QString path = co_await m_models.installedPath(model->modelId);
        if (!self || m_owner.terminating()) co_return;
        co_await m_engines.useTranscriptionEngine(model->modelId).preload(path);
        if (self) m_engines.setTranscriptionLoaded(true);
    } catch (const std::exception &) {
        // As above: the first transcription reports the failure.
    }
}

// ---- changes

QCoro::Task<> ModelSelection::whileActivating(QString activatingId, Step step, QString argument) {
    QPointer<ModelSelection> self(this);
    m_activatingModelId = activatingId;
    m_owner.selectionChanged();
    try {
        co_await (this->*step)(argument);
    } catch (const std::exception &) {
        if (self) {
            m_activatingModelId.reset();
            changedUnlessTerminating();
        }
        throw;
    }
    if (!self) co_return;
    m_activatingModelId.reset();
    changedUnlessTerminating();
}

QCoro::Task<> ModelSelection::activateCleanupModel(QString id) {
    if (id != kNoCleanupModel && id != kSystemCleanup) {
        try {
            const auto model = catalogEntry(id);
            if (!model) throw ArgumentError(u"Unknown model (id): "_s + id);
            if (!isInstalled(id)) throw StateError(model->displayName + u" must be installed before use."_s);
        } catch (const std::exception &) {
            changedUnlessTerminating();
            throw;
        }
    }
    co_await whileActivating(id, &ModelSelection::switchCleanupModel, id);
}

QCoro::Task<> ModelSelection::switchCleanupModel(QString id) {
    QPointer<ModelSelection> self(this);
    const auto model = catalogEntry(id);
    if (model) {
        const QString path = co_await m_models.installedPath(id);
        if (!self) co_return;
        co_await m_engines.cleanup().load(*model, path);
    } else {
        co_await m_engines.cleanup().unload();
    }
    if (!self) co_return;
    AppSettings settings = m_owner.settings();
    settings.cleanupModelId = model ? id : kNoCleanupModel;
    // Choosing a model means cleaning with it; going without one changes no style.
    if (model && settings.selectedStyleId == protocol::id::noCleanupStyle) {
        settings.selectedStyleId = protocol::id::defaultStyle;
    }
    co_await m_owner.saveAndSync(settings);
}

QCoro::Task<> ModelSelection::activateTranscriptionModel(QString id) {
    co_await whileActivating(id, &ModelSelection::switchTranscriptionModel, id);
}

QCoro::Task<> ModelSelection::switchTranscriptionModel(QString id) {
    QPointer<ModelSelection> self(this);
    const QString currentId = m_owner.settings().transcriptionModelId;
    TranscriptionEngine *current = currentId == kSystemSpeech ? nullptr : &m_engines.transcriptionEngine(currentId);
    if (id == kSystemSpeech) {
        if (current) {
            m_engines.useTranscriptionEngine(currentId);
            co_await current->unload();
            if (!self) co_return;
        }
        m_engines.setTranscriptionLoaded(false);
    } else {
        const auto model = catalogEntry(id);
        if (!model || model->purpose != ModelPurpose::transcription) {
            throw ArgumentError(u"Unknown transcription model (id): "_s + id);
        }
        if (!isInstalled(id)) throw StateError(model->displayName + u" must be downloaded before use."_s);
        TranscriptionEngine *next = &m_engines.transcriptionEngine(id);
        if (current && current != next && currentId != id) {
            co_await current->unload();
            if (!self) co_return;
            m_engines.setTranscriptionLoaded(false);
        }
        const QString path = co_await m_models.installedPath(id);
        if (!self) co_return;
        m_engines.useTranscriptionEngine(id);
        co_await next->preload(path);
        if (!self) co_return;
        m_engines.setTranscriptionLoaded(true);
    }
    AppSettings settings = m_owner.settings();
    settings.transcriptionModelId = id;
    if (id == kParakeetModelId && settings.transcriptionLanguage == u"zh") settings.transcriptionLanguage = u"auto"_s;
    co_await m_owner.saveAndSync(settings);
}

QCoro::Task<> ModelSelection::download(QString id) {
    QPointer<ModelSelection> self(this);
    const auto model = catalogEntry(id);
    const bool accelerator = model && model->purpose == ModelPurpose::transcriptionAcceleration;
    if (accelerator && (!model->parentModelId || !isInstalled(*model->parentModelId))) {
        throw StateError(u"Download Whisper Large-v3-Turbo Q5 before its Core ML accelerator."_s);
    }
    co_await m_downloads.enqueue(id);
    if (!self) co_return;
    if (accelerator && model->parentModelId == m_owner.settings().transcriptionModelId) {
        co_await reloadTranscriptionModel(id);
    }
}

QCoro::Task<> ModelSelection::reloadTranscriptionModel(QString acceleratorId) {
    const auto model = transcriptionModel();
    if (!model) co_return;
    co_await whileActivating(acceleratorId, &ModelSelection::reloadTranscriptionEngine, model->modelId);
}

QCoro::Task<> ModelSelection::reloadTranscriptionEngine(QString modelId) {
    QPointer<ModelSelection> self(this);
    TranscriptionEngine &engine = m_engines.useTranscriptionEngine(modelId);
    co_await engine.unload();
    if (!self) co_return;
    m_engines.setTranscriptionLoaded(false);
    const QString path = co_await m_models.installedPath(modelId);
    if (!self) co_return;
    co_await engine.preload(path);
    if (self) m_engines.setTranscriptionLoaded(true);
}

QCoro::Task<> ModelSelection::remove(QString id) {
    QPointer<ModelSelection> self(this);
    co_await m_downloads.cancelAndWait(id);
    if (!self) co_return;
    for (const ManagedLocalModel &child : m_models.models()) {
        if (child.descriptor.parentModelId != id) continue;
        co_await m_downloads.cancelAndWait(child.descriptor.modelId);
        if (!self) co_return;
    }
    const QString selectedTranscriptionId = m_owner.settings().transcriptionModelId;
    const auto model = catalogEntry(id);
    const bool acceleratorOfSelected = model && model->purpose == ModelPurpose::transcriptionAcceleration &&
                                       model->parentModelId == selectedTranscriptionId;
    if (acceleratorOfSelected) {
        co_await m_engines.useTranscriptionEngine(selectedTranscriptionId).unload();
        if (!self) co_return;
        m_engines.setTranscriptionLoaded(false);
    }
    if (id == m_owner.settings().cleanupModelId) co_await activateCleanupModel(kNoCleanupModel);
    if (!self) co_return;
    if (id == m_owner.settings().transcriptionModelId) co_await activateTranscriptionModel(kSystemSpeech);
    if (!self) co_return;
    co_await m_models.remove(id);
    if (!self) co_return;
    if (acceleratorOfSelected) co_await reloadTranscriptionModel(id);
}

}  // namespace quillory
