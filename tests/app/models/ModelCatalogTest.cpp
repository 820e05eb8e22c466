#include "base/FormatBytes.h"
#include "models/LocalModelCatalog.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace Qt::StringLiterals;

namespace {

TEST(FormatBytes, UsesDecimalUnitsAndSignificantDigits) {
    const std::pair<qint64, const char16_t *> cases[] = {
        {0, u"0 B"},           {999, u"999 B"},          {1'500, u"2 KB"},        {574'041'195, u"574 MB"},
        {1'173'393'014, u"1.17 GB"}, {1'280'835'840, u"1.28 GB"}, {12'345'678, u"12.3 MB"},
        {5'000'000'000'000'000, u"5000 TB"}, {10'000'000'000'000'000, u"10000 TB"}, {2'500, u"3 KB"}, {1'005'000, u"1.00 MB"}, {2'125'000, u"2.13 MB"},
    };
    for (const auto &[bytes, expected] : cases) EXPECT_EQ(formatBytes(bytes), QString::fromUtf16(expected)) << bytes;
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
