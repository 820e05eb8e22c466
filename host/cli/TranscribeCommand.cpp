#include "TranscribeCommand.h"

#include "channel/Errors.h"
#include "cli/CommandLine.h"
#include "cli/LocalModelChoice.h"
#include "inference/ParakeetTranscriptionEngine.h"
#include "inference/WhisperTranscriptionEngine.h"
#include "models/LocalModelCatalog.h"
#include "platform/whispercpp/WhisperParakeetSpeechKit.h"
#include "parakeet/LocalParakeetTranscriptionService.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace quillory::host {

QCoro::Task<int> runTranscribeCommand(QStringList arguments) {
    QCommandLineParser parser;
    const ParsedCommand parsed = parseCommandArguments(parser, commandTable::command(u"transcribe"_s), arguments);
    if (parsed.exitCode) co_return *parsed.exitCode;
    namespace option = commandTable::option;
    const QString file = parsed.arguments.first();
    const QString languageCode = parser.value(option::language);
    // Before the model: a mistyped file name is the mistake to report.
    if (!QFileInfo(file).isFile()) throw ArgumentError(u"No sound file at "_s + file + u'.');

    const LocalModelChoice choice =
        co_await chooseLocalModel(parser.value(option::model), parser.value(option::modelFile), kWhisperModelId);
    if (choice.descriptor.modelId == kParakeetModelId) {
        ParakeetTranscriptionEngine::requireTranscribable(file, languageCode);
        LocalParakeetTranscriptionService parakeet(std::make_unique<WhisperParakeetSpeechKit>());
        const QString text = co_await parakeet.transcribe(choice.path, file, languageCode);
        co_await parakeet.unload();
        standardOutput() << text << Qt::endl;
        co_return 0;
    }
    WhisperTranscriptionEngine engine;
    const QString text = co_await engine.transcribe(file, languageCode, choice.path);
    co_await engine.unload();
    standardOutput() << text << Qt::endl;
    co_return 0;
}

}  // namespace quillory::host
