#include "desktop/DesktopProgram.h"
#include "cli/CleanCommand.h"
#include "cli/CommandLine.h"
#include "cli/HistoryCommand.h"
#include "cli/ModelsCommand.h"
#include "cli/TranscribeCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

using quillory::host::Command;

// Runs a command and quits the application with its exit code.
QCoro::Task<> runAndQuit(Command command, QStringList arguments) {
    const int code = co_await quillory::host::runCommand(command, std::move(arguments));
    QCoreApplication::exit(code);
}

}  // namespace

int main(int argc, char *argv[]) {
    // Without a command, the desktop program: tray, window, dictation.
    if (argc == 1) return quillory::host::runDesktopProgram(argc, argv);

    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"quillory"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Quillory: private, on-device dictation for Linux desktops.\n\n"
                                     "Commands:\n"
                                     "  models list [--json]     the local models and their state\n"
                                     "  models download ID       download, verify and install a model\n"
                                     "  models remove ID         delete a model and its partial download\n"
                                     "  transcribe FILE [--model ID | --model-file PATH] [--language en|zh|auto]\n"
                                     "                           print the transcript of a sound file\n"
                                     "  clean [--style ID] [--model ID | --model-file PATH] [TEXT | -]\n"
                                     "                           print TEXT (or standard input) cleaned up by a local model\n"
                                     "  history list [--kind dictation|note] [--search TEXT] [--json]\n"
                                     "                           the captures, newest first\n"
                                     "  history show ID          one capture in full\n"
                                     "  history delete ID        delete a capture and its recording"_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(u"command"_s, u"models, transcribe, clean or history"_s, u"[command]"_s);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.process(application);

    const QStringList arguments = parser.positionalArguments();
    const QHash<QString, Command> commands{
        {u"models"_s, &quillory::host::runModelsCommand},
        {u"transcribe"_s, &quillory::host::runTranscribeCommand},
        {u"clean"_s, &quillory::host::runCleanCommand},
        {u"history"_s, &quillory::host::runHistoryCommand},
    };
    if (const Command command = commands.value(arguments.value(0))) {
        QTimer::singleShot(0, &application, [command, arguments] { runAndQuit(command, arguments.mid(1)); });
        return QCoreApplication::exec();
    }
    if (!arguments.isEmpty()) {
        QTextStream(stderr) << u"Unknown command: "_s << arguments.join(u' ') << u"\n\n"_s << parser.helpText();
        return 2;
    }
    return 0;
}
