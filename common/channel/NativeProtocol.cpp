#include "NativeProtocol.h"

namespace quillory::protocol {

ValueMap LocalWorkReply::failure(const QString &error) { return LocalTranscriptionReply::failed(error).toMap(); }

ValueMap LocalWorkReply::transcribed(const QString &text) { return LocalTranscriptionReply::transcribed(text).toMap(); }

ValueMap LocalWorkReply::cleaned(const QString &text, const QString &modelId, const QString &modelName,
                                 std::optional<qint64> totalTokens, std::optional<double> tokensPerSecond) {
    return LocalCleanupReply::cleaned(text, modelId, modelName, totalTokens, tokensPerSecond).toMap();
}

}  // namespace quillory::protocol
