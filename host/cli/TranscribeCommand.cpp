#include "TranscribeCommand.h"

#include "channel/Errors.h"
#include "cli/CommandLine.h"
#include "cli/LocalModelChoice.h"
#include "inference/ParakeetTranscriptionEngine.h"
#include "inference/WhisperTranscriptionEngine.h"
#include "models/LocalModelCatalog.h"
#include "platform/whispercpp/WhisperParakeetSpeechKit.h"
#include "parakeet/LocalParakeetTranscriptionService.h"

using namespace Qt::StringLiterals;

namespace quillory::host {

namespace {

QString usage() {
    return u"usage: quillory transcribe FILE [--model ID | --model-file PATH] [--language en|zh|auto]\n"_s;
}

}  // namespace

QCoro::Task<int> runTranscribeCommand(QStringList arguments) {
    QCommandLineParser parser;
    const QCommandLineOption model(u"model"_s, u"catalog model"_s, u"ID"_s);
    const QCommandLineOption modelFile(u"model-file"_s, u"ggml Whisper model file"_s, u"PATH"_s);
    const QCommandLineOption language(u"language"_s, u"en, zh or auto"_s, u"CODE"_s, u"auto"_s);
    parser.addOptions({model, modelFile, language});
    if (!parseSubcommand(parser, arguments, usage())) co_return kUsageError;
    const QStringList files = parser.positionalArguments();
    const QString languageCode = parser.value(language);
    if (files.size() != 1 || !QStringList{u"en"_s, u"zh"_s, u"auto"_s}.contains(languageCode)) {
        standardError() << usage() << Qt::flush;
        co_return kUsageError;
    }

    const LocalModelChoice choice =
        co_await chooseLocalModel(parser.value(model), parser.value(modelFile), kWhisperModelId);
    if (choice.descriptor.modelId == kParakeetModelId) {
        ParakeetTranscriptionEngine::requireTranscribable(files.first(), languageCode);
        LocalParakeetTranscriptionService parakeet(std::make_unique<WhisperParakeetSpeechKit>());
        const QString text = co_await parakeet.transcribe(choice.path, files.first(), languageCode);
        co_await parakeet.unload();
        standardOutput() << text << Qt::endl;
        co_return 0;
    }
    WhisperTranscriptionEngine engine;
    const QString text = co_await engine.transcribe(files.first(), languageCode, choice.path);
    co_await engine.unload();
    standardOutput() << text << Qt::endl;
    co_return 0;
}

}  // namespace quillory::host
