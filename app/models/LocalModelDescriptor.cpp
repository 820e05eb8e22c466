#include "LocalModelDescriptor.h"

namespace quillory {

using namespace Qt::StringLiterals;

QString modelPurposeName(ModelPurpose purpose) {
    switch (purpose) {
    case ModelPurpose::transcription: return u"transcription"_s;
    case ModelPurpose::transcriptionAcceleration: return u"transcriptionAcceleration"_s;
    case ModelPurpose::cleanup: return u"cleanup"_s;
    }
    return {};
}

QString modelAssetTypeName(ModelAssetType type) {
    switch (type) {
    case ModelAssetType::file: return u"file"_s;
    case ModelAssetType::coreMlCompiledModelArchive: return u"coreMlCompiledModelArchive"_s;
    case ModelAssetType::externalModelDirectory: return u"externalModelDirectory"_s;
    }
    return {};
}

QString modelInstallStateName(ModelInstallState state) {
    switch (state) {
    case ModelInstallState::notDownloaded: return u"notDownloaded"_s;
    case ModelInstallState::downloading: return u"downloading"_s;
    case ModelInstallState::verifying: return u"verifying"_s;
    case ModelInstallState::downloaded: return u"downloaded"_s;
    case ModelInstallState::error: return u"error"_s;
    }
    return {};
}

}  // namespace quillory
