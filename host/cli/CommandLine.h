#pragma once

#include "cli/CommandTable.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quillory::host {

inline constexpr int kFailure = 1;
inline constexpr int kUsageError = 2;

// `quillory COMMAND …`: the command line's entry, with the program's arguments.
int runCommandLine(int argc, char *argv[]);

// Runs a subcommand to its exit code. The one place where a command's failure
// becomes its display text on standard error and exit code 1.
QCoro::Task<int> runCommand(Command command, QStringList arguments);

QTextStream &standardOutput();
QTextStream &standardError();

// A command's arguments as its entry in the command table reads them.
struct ParsedCommand {
    std::optional<int> exitCode;           // set: end with it, without running the command
    const CommandSpec *action = nullptr;   // the action chosen, for a command that has actions
    QStringList arguments;                 // the positional arguments after the action
};

// Reads `arguments` (after the command's name) into `parser` by `command`'s
// table entry: the action, the options and their accepted values, the number
// of arguments. `-h` or `--help` prints the command's help and ends with 0; a
// mistake prints the reason and the usage on standard error and ends with
// kUsageError.
ParsedCommand parseCommandArguments(QCommandLineParser &parser, const CommandSpec &command,
                                    const QStringList &arguments);

// Says that no command has that name, and where the commands are listed; returns kUsageError.
int reportUnknownCommand(const QString &name);

}  // namespace quillory::host
