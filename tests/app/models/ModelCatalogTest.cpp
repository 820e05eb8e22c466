#include "base/FormatBytes.h"
#include "models/LocalModelCatalog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

TEST(FormatBytes, UsesDecimalUnitsAndSignificantDigits) {
    const std::pair<qint64, const char16_t *> cases[] = {
        {0, u"0 B"},           {999, u"999 B"},          {1'500, u"2 KB"},        {574'041'195, u"574 MB"},
        {1'173'393'014, u"1.17 GB"}, {1'280'835'840, u"1.28 GB"}, {12'345'678, u"12.3 MB"},
        {5'000'000'000'000'000, u"5000 TB"}, {10'000'000'000'000'000, u"10000 TB"}, {2'500, u"3 KB"}, {1'005'000, u"1.00 MB"}, {2'125'000, u"2.13 MB"},
        // The tie is decided on the value's exact binary expansion (1.04499…), not on a rounded product.
        {1'045'000, u"1.04 MB"}, {999'999, u"1000 KB"}, {9'223'372'036'854'775'807, u"9223372 TB"},
    };
    for (const auto &[bytes, expected] : cases) EXPECT_EQ(formatBytes(bytes), QString::fromUtf16(expected)) << bytes;
}

nlohmann::ordered_json describe(const LocalModelDescriptor &d) {
    auto optional = [](const auto &value) {
        return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
    };
    return {{"modelId", d.modelId.toStdString()},
            {"displayName", d.displayName.toStdString()},
            {"description", d.description.toStdString()},
            {"repository", d.repository.toStdString()},
            {"filename", d.filename.toStdString()},
            {"sizeBytes", d.sizeBytes},
            {"sha256", d.sha256.toStdString()},
            {"url", d.url.toString().toStdString()},
            {"transcriberTuned", d.transcriberTuned},
            {"purpose", modelPurposeName(d.purpose).toStdString()},
            {"assetType", modelAssetTypeName(d.assetType).toStdString()},
            {"parentModelId", d.parentModelId ? nlohmann::ordered_json(d.parentModelId->toStdString()) : nullptr},
            {"installedName", d.installedName ? nlohmann::ordered_json(d.installedName->toStdString()) : nullptr},
            {"headroomBytes", optional(d.headroomBytes)}};
}

// Every value of every entry, as the downloads, the settings and the engines rely on them.
TEST(LocalModelCatalog, MatchesTheGoldenTable) {
    const auto golden = nlohmann::ordered_json::parse(R"([
      {"modelId": "qwen35-2b-general", "displayName": "Qwen3.5 2B",
       "description": "Compact general-purpose transcript cleanup model",
       "repository": "unsloth/Qwen3.5-2B-GGUF", "filename": "Qwen3.5-2B-Q4_K_M.gguf", "sizeBytes": 1280835840,
       "sha256": "aaf42c8b7c3cab2bf3d69c355048d4a0ee9973d48f16c731c0520ee914699223",
       "url": "https://huggingface.co/unsloth/Qwen3.5-2B-GGUF/resolve/main/Qwen3.5-2B-Q4_K_M.gguf?download=true",
       "transcriberTuned": false, "purpose": "cleanup", "assetType": "file",
       "parentModelId": null, "installedName": null, "headroomBytes": null},
      {"modelId": "whisper-large-v3-turbo-q5", "displayName": "Whisper Large-v3-Turbo Q5",
       "description": "High-accuracy multilingual speech transcription powered by whisper.cpp",
       "repository": "ggerganov/whisper.cpp", "filename": "ggml-large-v3-turbo-q5_0.bin", "sizeBytes": 574041195,
       "sha256": "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2",
       "url": "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo-q5_0.bin?download=true",
       "transcriberTuned": true, "purpose": "transcription", "assetType": "file",
       "parentModelId": null, "installedName": null, "headroomBytes": null},
      {"modelId": "whisper-large-v3-turbo-coreml-encoder", "displayName": "Core ML Whisper Encoder",
       "description": "Optional Neural Engine/GPU encoder acceleration for Whisper Large-v3-Turbo",
       "repository": "ggerganov/whisper.cpp", "filename": "ggml-large-v3-turbo-encoder.mlmodelc.zip",
       "sizeBytes": 1173393014,
       "sha256": "84bedfe895bd7b5de6e8e89a0803dfc5addf8c0c5bc4c937451716bf7cf7988a",
       "url": "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo-encoder.mlmodelc.zip?download=true",
       "transcriberTuned": false, "purpose": "transcriptionAcceleration", "assetType": "coreMlCompiledModelArchive",
       "parentModelId": "whisper-large-v3-turbo-q5", "installedName": "ggml-large-v3-turbo-encoder.mlmodelc",
       "headroomBytes": 2147483648},
      {"modelId": "parakeet-tdt-0.6b-v3-coreml", "displayName": "Parakeet TDT 0.6B v3",
       "description": "Fast multilingual transcription on this computer via whisper.cpp (MIT) · NVIDIA model CC BY 4.0",
       "repository": "ggml-org/parakeet-GGUF", "filename": "parakeet-tdt-0.6b-v3-f16.bin",
       "sizeBytes": 1255897319, "sha256": "",
       "url": "https://huggingface.co/ggml-org/parakeet-GGUF",
       "transcriberTuned": true, "purpose": "transcription", "assetType": "externalModelDirectory",
       "parentModelId": "parakeet-tdt-0.6b-v3", "installedName": null, "headroomBytes": 134217728}
    ])");
    const QList<LocalModelDescriptor> &catalog = localModelCatalog();
    ASSERT_EQ(catalog.size(), qsizetype(golden.size()));
    for (qsizetype i = 0; i < catalog.size(); ++i) EXPECT_EQ(describe(catalog[i]).dump(1), golden[i].dump(1)) << i;
}

TEST(LocalModelCatalog, HoldsTheFourModelsInOrder) {
    const QList<LocalModelDescriptor> &catalog = localModelCatalog();
    ASSERT_EQ(catalog.size(), 4);
    EXPECT_EQ(catalog[0].modelId, u"qwen35-2b-general"_s);
    EXPECT_EQ(catalog[1].modelId, u"whisper-large-v3-turbo-q5"_s);
    EXPECT_EQ(catalog[2].modelId, u"whisper-large-v3-turbo-coreml-encoder"_s);
    EXPECT_EQ(catalog[3].modelId, u"parakeet-tdt-0.6b-v3-coreml"_s);
    EXPECT_EQ(catalog[1].url.toString(),
              u"https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-large-v3-turbo-q5_0.bin?download=true"_s);
    EXPECT_EQ(catalog[2].parentModelId, u"whisper-large-v3-turbo-q5"_s);
    EXPECT_EQ(catalog[2].headroomBytes, 2'147'483'648);
    EXPECT_EQ(catalog[3].assetType, ModelAssetType::externalModelDirectory);
    EXPECT_TRUE(catalog[3].sha256.isEmpty());
    for (const LocalModelDescriptor &descriptor : catalog) {
        if (descriptor.assetType != ModelAssetType::externalModelDirectory) {
            EXPECT_EQ(descriptor.sha256.size(), 64);
        }
    }
    EXPECT_NE(findCatalogModel(u"whisper-large-v3-turbo-q5"_s), nullptr);
    EXPECT_EQ(findCatalogModel(u"WHISPER-LARGE-V3-TURBO-Q5"_s), nullptr);
    EXPECT_EQ(findCatalogModel(u"parakeet-tdt-0.6b-v3"_s), nullptr);  // a directory name, not a model
}

}  // namespace
