#include "LocalModelCatalog.h"

namespace quillory {

using namespace Qt::StringLiterals;

namespace {
const QString kWhisperRepository = u"ggerganov/whisper.cpp"_s;
// whisper.cpp's ggml conversion of Parakeet (the file its Parakeet example documents).
const QString kParakeetRepository = u"ggml-org/parakeet-GGUF"_s;
}  // namespace

QString modelHostingEndpoint() {
    QString endpoint = qEnvironmentVariable("HF_ENDPOINT", u"https://huggingface.co"_s);
    while (endpoint.endsWith(u'/')) endpoint.chop(1);
    return endpoint;
}

QUrl modelDownloadUrl(const QString &repository, const QString &filename) {
    return QUrl(modelHostingEndpoint() + u'/' + repository + u"/resolve/main/"_s + filename + u"?download=true"_s);
}

const QList<LocalModelDescriptor> &localModelCatalog() {
    static const QList<LocalModelDescriptor> catalog{
        {
            .modelId = kGeneralCleanupModelId,
            .displayName = u"Qwen3.5 2B"_s,
            .description = u"Compact general-purpose transcript cleanup model"_s,
            .repository = u"unsloth/Qwen3.5-2B-GGUF"_s,
            .filename = u"Qwen3.5-2B-Q4_K_M.gguf"_s,
            .sizeBytes = 1'280'835'840,
            .sha256 = u"aaf42c8b7c3cab2bf3d69c355048d4a0ee9973d48f16c731c0520ee914699223"_s,
            .url = modelDownloadUrl(u"unsloth/Qwen3.5-2B-GGUF"_s, u"Qwen3.5-2B-Q4_K_M.gguf"_s),
            .transcriberTuned = false,
            .purpose = ModelPurpose::cleanup,
            .assetType = ModelAssetType::file,
        },
        {
            .modelId = kWhisperModelId,
            .displayName = u"Whisper Large-v3-Turbo Q5"_s,
            .description = u"High-accuracy multilingual speech transcription powered by whisper.cpp"_s,
            .repository = kWhisperRepository,
            .filename = u"ggml-large-v3-turbo-q5_0.bin"_s,
            .sizeBytes = 574'041'195,
            .sha256 = u"394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2"_s,
            .url = modelDownloadUrl(kWhisperRepository, u"ggml-large-v3-turbo-q5_0.bin"_s),
            .transcriberTuned = true,
            .purpose = ModelPurpose::transcription,
            .assetType = ModelAssetType::file,
        },
        {
            .modelId = kWhisperEncoderModelId,
            .displayName = u"Core ML Whisper Encoder"_s,
            .description = u"Optional Neural Engine/GPU encoder acceleration for Whisper Large-v3-Turbo"_s,
            .repository = kWhisperRepository,
            .filename = u"ggml-large-v3-turbo-encoder.mlmodelc.zip"_s,
            .sizeBytes = 1'173'393'014,
            .sha256 = u"84bedfe895bd7b5de6e8e89a0803dfc5addf8c0c5bc4c937451716bf7cf7988a"_s,
            .url = modelDownloadUrl(kWhisperRepository, u"ggml-large-v3-turbo-encoder.mlmodelc.zip"_s),
            .transcriberTuned = false,
            .purpose = ModelPurpose::transcriptionAcceleration,
            .assetType = ModelAssetType::coreMlCompiledModelArchive,
            .parentModelId = kWhisperModelId,
            .installedName = u"ggml-large-v3-turbo-encoder.mlmodelc"_s,
            .headroomBytes = 2'147'483'648,
        },
        {
            .modelId = kParakeetModelId,
            .displayName = u"Parakeet TDT 0.6B v3"_s,
            .description = u"Fast multilingual transcription on this computer via whisper.cpp (MIT) · NVIDIA model CC BY 4.0"_s,
            .repository = kParakeetRepository,
            .filename = u"parakeet-tdt-0.6b-v3-f16.bin"_s,
            .sizeBytes = 1'255'897'319,
            .sha256 = QString(),
            .url = QUrl(modelHostingEndpoint() + u'/' + kParakeetRepository),
            .transcriberTuned = true,
            .purpose = ModelPurpose::transcription,
            .assetType = ModelAssetType::externalModelDirectory,
            .parentModelId = u"parakeet-tdt-0.6b-v3"_s,
            .headroomBytes = 134'217'728,
        },
    };
    return catalog;
}

const LocalModelDescriptor *findCatalogModel(const QString &modelId) {
    for (const LocalModelDescriptor &descriptor : localModelCatalog()) {
        if (descriptor.modelId == modelId) return &descriptor;
    }
    return nullptr;
}

}  // namespace quillory
