#include "coordinator/FoundationModelCleaner.h"

#include "support/Await.h"

#include <gtest/gtest.h>

namespace quillory::host {
namespace {

using namespace Qt::StringLiterals;

TEST(FoundationModelCleanerTest, ReportsTheUnsupportedSystem) {
    EXPECT_EQ(FoundationModelCleaner().availabilityDescription(), u"unsupportedOS"_s);
}

// Whatever the transcript and style, nothing is cleaned and the note says why.
TEST(FoundationModelCleanerTest, KeepsEveryTranscriptAsItIsWithTheNote) {
    const FoundationModelCleaner cleaner;
    for (const auto &[transcript, style] : {std::pair{u"Meet Tuesday, no, Wednesday at four"_s, u"Be formal."_s},
                                            std::pair{u"  um hello there  "_s, QString()},
                                            std::pair{QString(), u"Be brief."_s}}) {
        const CleanedTranscript result = test::await(cleaner.clean(transcript, style));
        EXPECT_EQ(result.text, transcript);
        EXPECT_FALSE(result.usedModel);
        EXPECT_EQ(result.cleanupModelId, std::nullopt);
        EXPECT_EQ(result.cleanupModelName, std::nullopt);
        EXPECT_EQ(result.note, u"There is no system language model on Linux; the original transcript was kept."_s);
        EXPECT_EQ(result.totalTokens, std::nullopt);
        EXPECT_EQ(result.tokensPerSecond, std::nullopt);
    }
}

}  // namespace
}  // namespace quillory::host
