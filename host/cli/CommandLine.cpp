#include "CommandLine.h"

#include "channel/Errors.h"
#include "cli/HelpText.h"

#include <QCoreApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace quillory::host {

namespace {

// Runs a command and quits the application with its exit code.
QCoro::Task<> runAndQuit(Command command, QStringList arguments) {
    const int code = co_await runCommand(command, std::move(arguments));
    QCoreApplication::exit(code);
}

bool isOption(const QString &argument, const OptionSpec &option) {
    return argument == u"--"_s + option.name || (!option.shortName.isEmpty() && argument == u'-' + option.shortName);
}

// `-h` or `--help` anywhere before a `--` that ends the options.
bool asksForHelp(const QStringList &arguments) {
    for (const QString &argument : arguments) {
        if (argument == u"--") return false;
        if (isOption(argument, commandTable::helpOption())) return true;
    }
    return false;
}

ParsedCommand usageError(const CommandSpec &command, const QString &reason) {
    if (!reason.isEmpty()) standardError() << reason << u'\n';
    standardError() << helpText::usage(command) << Qt::flush;
    return {.exitCode = kUsageError};
}

// The reason a value is not one the option accepts, or empty.
QString refusedValue(const QCommandLineParser &parser, const OptionSpec &option) {
    if (option.choices.isEmpty() || !parser.isSet(option.name)) return {};
    const QString value = parser.value(option.name);
    if (option.choices.contains(value)) return {};
    const QString accepted = option.choices.sliced(0, option.choices.size() - 1).join(u", "_s) + u" or "_s
                             + option.choices.last();
    return u"--%1 takes %2, not \"%3\"."_s.arg(option.name, accepted, value);
}

}  // namespace

int runCommandLine(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(commandTable::programName());
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString first = arguments.value(0);
    if (isOption(first, commandTable::versionOption())) {
        standardOutput() << commandTable::programName() << u' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }
    Command command = nullptr;
    QStringList commandArguments = arguments.mid(1);
    if (isOption(first, commandTable::helpOption())) {
        command = commandTable::command(u"help"_s).run;
    } else if (const CommandSpec *spec = commandTable::find(commandTable::commands(), first)) {
        command = spec->run;
    } else if (first.startsWith(u'-')) {
        standardError() << u"Unknown option: "_s << first << u"\n`"_s << commandTable::programName()
                        << u" help` lists the commands and options."_s << Qt::endl;
        return kUsageError;
    } else {
        return reportUnknownCommand(first);
    }
    QTimer::singleShot(0, &application, [command, commandArguments] { runAndQuit(command, commandArguments); });
    return QCoreApplication::exec();
}

QTextStream &standardOutput() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &standardError() {
    static QTextStream stream(stderr);
    return stream;
}

QCoro::Task<int> runCommand(Command command, QStringList arguments) {
    try {
        co_return co_await command(std::move(arguments));
    } catch (const std::exception &) {
        standardError() << describeException(std::current_exception()) << Qt::endl;
    }
    co_return kFailure;
}

ParsedCommand parseCommandArguments(QCommandLineParser &parser, const CommandSpec &command,
                                    const QStringList &arguments) {
    if (asksForHelp(arguments)) {
        standardOutput() << helpText::command(command) << Qt::flush;
        return {.exitCode = 0};
    }
    const CommandSpec *spec = &command;
    QStringList rest = arguments;
    if (!command.actions.isEmpty()) {
        spec = commandTable::find(command.actions, arguments.value(0));
        if (!spec) return usageError(command, arguments.isEmpty() ? QString() : u"Unknown action: "_s + arguments[0]);
        rest = arguments.mid(1);
    }
    for (const OptionSpec &option : spec->options) {
        parser.addOption(QCommandLineOption(option.name, option.description, option.valueName, option.defaultValue));
    }
    if (!parser.parse(QStringList{commandTable::programName()} + rest)) return usageError(command, parser.errorText());
    for (const OptionSpec &option : spec->options) {
        if (const QString reason = refusedValue(parser, option); !reason.isEmpty()) return usageError(command, reason);
    }
    const QStringList positional = parser.positionalArguments();
    const qsizetype required = std::ranges::count_if(spec->arguments, [](const ArgumentSpec &a) { return !a.optional; });
    if (positional.size() < required) return usageError(command, u"Missing "_s + spec->arguments[positional.size()].name + u'.');
    if (positional.size() > spec->arguments.size()) {
        return usageError(command, u"Unexpected argument: "_s + positional[spec->arguments.size()]);
    }
    return {.action = command.actions.isEmpty() ? nullptr : spec, .arguments = positional};
}

int reportUnknownCommand(const QString &name) {
    standardError() << u"Unknown command: "_s << name << u"\n`"_s << commandTable::programName()
                    << u" help` lists the commands."_s << Qt::endl;
    return kUsageError;
}

}  // namespace quillory::host
