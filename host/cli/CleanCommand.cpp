#include "CleanCommand.h"

#include "channel/Errors.h"
#include "cli/CommandLine.h"
#include "cli/LocalModelChoice.h"
#include "inference/LlamaLocalCleanupEngine.h"
#include "models/LocalModelCatalog.h"
#include "preferences/PreferencesStore.h"
#include "quillory/AppPaths.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace quillory::host {

namespace {

QString readStandardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(input.readAll());
}

// The style named on the command line, else the one chosen in the settings.
QCoro::Task<CleanupStyle> chooseStyle(QString styleId) {
    PreferencesStore preferences(AppPaths::preferencesFile());
    if (styleId.isEmpty()) styleId = (co_await preferences.loadSettings()).selectedStyleId;
    const QList<CleanupStyle> styles = co_await preferences.loadStyles();
    for (const CleanupStyle &style : styles) {
        if (style.id == styleId) co_return style;
    }
    QStringList known;
    for (const CleanupStyle &style : styles) known << style.id;
    throw ArgumentError(u"no style is called \""_s + styleId + u"\"; the styles are: "_s + known.join(u", "_s));
}

QString statistics(const LocalCleanupResult &result) {
    QStringList parts{result.modelName};
    if (result.totalTokens) parts << u"%1 tokens"_s.arg(*result.totalTokens);
    if (result.tokensPerSecond) parts << u"%1 tokens/s"_s.arg(*result.tokensPerSecond, 0, 'f', 1);
    return parts.join(u" · "_s);
}

}  // namespace

QCoro::Task<int> runCleanCommand(QStringList arguments) {
    QCommandLineParser parser;
    const ParsedCommand parsed = parseCommandArguments(parser, commandTable::command(u"clean"_s), arguments);
    if (parsed.exitCode) co_return *parsed.exitCode;
    namespace option = commandTable::option;
    const QStringList &texts = parsed.arguments;
    const QString transcript = texts.isEmpty() || texts.first() == u"-" ? readStandardInput() : texts.first();

    LlamaLocalCleanupEngine engine({.serverPath = AppPaths::llamaServerProgram()});
    std::exception_ptr failure;
    try {
        const CleanupStyle cleanupStyle = co_await chooseStyle(parser.value(option::style));
        const LocalModelChoice choice =
            co_await chooseLocalModel(parser.value(option::model), parser.value(option::modelFile), kGeneralCleanupModelId);
        const LocalCleanupResult result = co_await engine.clean(choice.descriptor, choice.path, cleanupStyle, transcript);
        standardOutput() << result.text << Qt::endl;
        standardError() << statistics(result) << Qt::endl;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await engine.unload();  // the server must not outlive the command, whatever happened
    if (failure) std::rethrow_exception(failure);
    co_return 0;
}

}  // namespace quillory::host
