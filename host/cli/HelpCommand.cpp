/*
 * Answers the help command by printing either the overview of all commands or, for a name found in
 * the command table, that command's text, each with exit code 0.
 */
#include "HelpCommand.h"

#include "cli/CommandLine.h"
#include "cli/CommandTable.h"
#include "cli/HelpText.h"

using namespace Qt::StringLiterals;

namespace quillory::host {

QCoro::Task<int> runHelpCommand(QStringList arguments) {
    QCommandLineParser parser;
    const ParsedCommand parsed = parseCommandArguments(parser, commandTable::command(u"help"_s), arguments);
    if (parsed.exitCode) co_return *parsed.exitCode;
    if (parsed.arguments.isEmpty()) {
        standardOutput() << helpText::overview() << Qt::flush;
        co_return 0;
    }
    const CommandSpec *command = commandTable::find(commandTable::commands(), parsed.arguments.first());
    // `find` gives null for a name outside the table, so this must come before the dereference
    // below.
    if (!command) co_return reportUnknownCommand(parsed.arguments.first());
    standardOutput() << helpText::command(*command) << Qt::flush;
    co_return 0;
}

}  // namespace quillory::host
