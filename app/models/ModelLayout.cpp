#include "ModelLayout.h"

namespace quillory {

using namespace Qt::StringLiterals;

QString ModelLayout::downloadsDirectory() const { return m_modelsDirectory + u"/.downloads"_s; }

QString ModelLayout::queueFile() const { return downloadsDirectory() + u"/queue.json"_s; }

QString ModelLayout::modelDirectory(const LocalModelDescriptor &descriptor) const {
    return m_modelsDirectory + u'/' + descriptor.parentModelId.value_or(descriptor.modelId);
}

QString ModelLayout::modelFile(const LocalModelDescriptor &descriptor) const {
    return modelDirectory(descriptor) + u'/' + descriptor.filename;
}

QString ModelLayout::installedDirectory(const LocalModelDescriptor &descriptor) const {
    return modelDirectory(descriptor) + u'/' + descriptor.installedName.value_or(descriptor.filename);
}

QString ModelLayout::installMetadataFile(const LocalModelDescriptor &descriptor) const {
    if (descriptor.assetType == ModelAssetType::file) return modelDirectory(descriptor) + u"/install.json"_s;
    return modelDirectory(descriptor) + u'/' + descriptor.modelId + u".install.json"_s;
}

QString ModelLayout::resumeMetadataFile(const LocalModelDescriptor &descriptor) const {
    return downloadsDirectory() + u'/' + descriptor.modelId + u".resume.json"_s;
}

QString ModelLayout::partialFile(const LocalModelDescriptor &descriptor) const {
    return downloadsDirectory() + u'/' + descriptor.modelId + u".gguf.part"_s;
}

QString ModelLayout::downloadLockFile(const LocalModelDescriptor &descriptor) const {
    return downloadsDirectory() + u'/' + descriptor.modelId + u".lock"_s;
}

QString ModelLayout::extractionDirectory(const LocalModelDescriptor &descriptor) const {
    return downloadsDirectory() + u'/' + descriptor.modelId + u".extracting"_s;
}

}  // namespace quillory
